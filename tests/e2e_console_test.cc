// The built executable's console: its lines as a console shows them, the wait for a key at the
// end, a console that cannot be written, and the requests to stop a run, before its commit or
// after it.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

#include "console.h"
#include "support/exe_fixtures.h"
#include "support/fixtures.h"
#include "support/pair_builder.h"
#include "support/process.h"

namespace statics_clean {
namespace {

const std::string kExe = STATICS_CLEAN_EXE;

#ifdef _WIN32
TEST(Executable, OnWindowsRedirectedLinesEndInCrLfToo) {
  TempDir dir;
  writeFile(dir.file("staidx0.mul"), "");
  writeFile(dir.file("statics0.mul"), "");
  ExeOptions options;
  options.rawLineEnds = true;
  RunResult run = runExe(kExe, dir.path(), options);
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.out, "\r100.00 %\r\n0 items deleted!\r\n");
  EXPECT_EQ(run.err,
            "statics-clean: todelete.txt: No such file or directory; nothing will be deleted\r\n");
}

std::string narrow(const std::wstring& text) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr,
                                    0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], n, nullptr,
                      nullptr);
  return out;
}

TEST(Executable, OnAConsoleAFolderInAnyScriptShowsAsItIs) {
  // Bytes would be read in the console's code page; the characters show as they are.
  TestConsole console(kExe);
  TempDir top;
  const std::wstring name = L"\u043A\u0430\u0440\u0442\u044B \u5730\u56FE caf\u00E9";
  const std::string folder = top.file(
      "\xD0\xBA\xD0\xB0\xD1\x80\xD1\x82\xD1\x8B "
      "\xE5\x9C\xB0\xE5\x9B\xBE caf\xC3\xA9");
  ASSERT_TRUE(CreateDirectoryW(win32Path(folder).c_str(), nullptr));
  ExeOptions options;
  options.stderrHandle = console.screenHandle();
  RunResult run = runExe(kExe, folder, options);
  EXPECT_EQ(run.exitStatus, 1);
  const std::string topPath = fullPathOf(top.path());  // ASCII
  const std::wstring expected =
      L"statics-clean: todelete.txt: No such file or directory; nothing will be deleted\n"
      L"statics-clean: staidx0.mul: No such file or directory in " +
      std::wstring(topPath.begin(), topPath.end()) + L"\\" + name +
      L" (start statics-clean in the folder of the map files)\n";
  const std::wstring screen = console.screenText();
  EXPECT_TRUE(screen == expected) << narrow(screen);
}
#endif

TEST(Executable, WaitsForOneCharacterWithItsWorkDoneAndTheLockReleased) {
  TempDir dir;
  putPair(dir, smallPair());
  writeFile(dir.file("todelete.txt"), "1\n");
  RunningExe exe(kExe, dir.path(), RunningExe::Output::kDrained);
  ASSERT_NO_FATAL_FAILURE(waitUntil(
      exe,
      [&] {
        return has(exe.outputSoFar(), "items deleted!\n") &&
               !exists(dir.file("statics-clean.lock"));
      },
      "count and released lock"));
  EXPECT_FALSE(exe.exited());
  // A window left open at its end does not stop the next run.
  writeFile(dir.file("todelete.txt"), "3\n");
  RunResult next = runExe(kExe, dir.path());
  EXPECT_EQ(next.exitStatus, 0) << next.err;
  EXPECT_FALSE(exe.exited());
  exe.sendStdin("\n");
  RunResult run = exe.finish();
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.err, "");
}

// What a run stopped in its middle leaves: the earlier pair, no temporary, no lock.
void expectStopped(RunResult run, const TempDir& dir) {
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.err, "statics-clean: interrupted; no output written\n");
  EXPECT_FALSE(has(run.out, "items deleted!"));
  expectEarlierPair(dir);
  EXPECT_EQ(dir.names(), kCleanFolder);
}

// The number of entries of a pair of manyEntries() whose progress lines, up to "\r100.00 %\n",
// fit a held run's stdout pipe, and whose count then does not: a held run prints all it prints
// before its commit, and waits to print the count once its new pair is in place. (On Windows each
// "\n" arrives as "\r\n".)
uint32_t entriesFillingThePipeBeforeTheCount() {
#ifdef _WIN32
  const size_t lineEnd = 2;
#else
  const size_t lineEnd = 1;
#endif
  for (uint32_t count = 1000;; count += 100) {
    size_t bytes = std::strlen("\r100.00 %") + lineEnd;
    for (uint32_t k = 0; k < count; k += 100) {
      bytes += std::strlen("\r %") + formatPercent(k * 100.0 / count).size();
    }
    const uint32_t deleted = count / 1000 + (count % 1000 > 5 ? 1 : 0);  // the records of item 5
    const size_t countLine = (std::to_string(deleted) + " items deleted!").size() + lineEnd;
    if (bytes <= RunningExe::kHeldPipeBytes && bytes + countLine > RunningExe::kHeldPipeBytes) {
      return count;
    }
  }
}

#ifndef _WIN32
TEST(Executable, AStopRequestEndsTheRunWhereItWaitsAndKeepsTheEarlierPair) {
  // Ctrl-C, kill's default, the terminal closed, Ctrl-\.
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(::strsignal(sig));
    TempDir dir;
    putLargePair(dir);
    putEarlierPair(dir);
    RunningExe exe(kExe, dir.path());
    // Held by its full stdout, the run waits in a write that no one will end for it.
    ASSERT_NO_FATAL_FAILURE(waitUntilWriting(exe, dir));
    ASSERT_NO_FATAL_FAILURE(waitUntil(
        exe, [&] { return exe.waiting(); }, "a write that waits"));
    exe.signal(sig);
    ASSERT_NO_FATAL_FAILURE(waitUntil(
        exe, [&] { return exe.exited(); }, "exit"));
    expectStopped(exe.finish(), dir);
  }
}

TEST(Executable, AStopOnceTheNewPairIsInPlaceEndsTheRunAtOnceAndSaysThePairStands) {
  const uint32_t entries = entriesFillingThePipeBeforeTheCount();
  const InputPair pair = manyEntries(entries);
  const ReferenceResult expected = referenceClean(pair.index, pair.data, {5});
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(::strsignal(sig));
    TempDir dir;
    writeFile(dir.file("staidx0.mul"), pair.index);
    writeFile(dir.file("statics0.mul"), pair.data);
    writeFile(dir.file("todelete.txt"), "5\n");
    putEarlierPair(dir);
    RunningExe exe(kExe, dir.path());
    // Its commit done, the run waits to print its count into the pipe no one reads.
    ASSERT_NO_FATAL_FAILURE(waitUntil(
        exe,
        [&] {
          return !exists(dir.file("statics-clean.journal")) &&
                 readFile(dir.file("staidx0_n.mul")) == expected.index && exe.waiting();
        },
        "a write that waits after the commit"));
    exe.signal(sig);
    ASSERT_NO_FATAL_FAILURE(waitUntil(
        exe, [&] { return exe.exited(); }, "exit"));
    RunResult run = exe.finish();
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.err,
              "statics-clean: interrupted after the new pair was committed; the new pair "
              "is in place (" +
                  std::to_string(expected.deleted) + " items deleted)\n");
    expectResult(dir, {5});
    EXPECT_EQ(dir.names(), kCleanFolder);
  }
}
#else
// Sends a stop request until the run ends. One that comes just before the run starts a write
// that then waits is seen only when the write ends, as a user pressing Ctrl-C then would see: the
// user presses again.
void stopUntilExited(RunningExe& exe, const std::function<bool()>& request) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (!exe.exited()) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no exit in two minutes";
    if (!request()) {
      ASSERT_TRUE(exe.exited()) << "the request could not be made: " << GetLastError();
      break;
    }
    const auto next = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (!exe.exited() && std::chrono::steady_clock::now() < next) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
}

TEST(Executable, EachConsoleControlEventEndsTheRunWhereItWaitsAndKeepsTheEarlierPair) {
  // Ctrl-C, Ctrl-Break, the console window closed, the user logging off, the system shutting
  // down. After the last three the system ends the process as soon as the handler returns: it
  // must not return before the run has removed its temporaries and its lock.
  const DWORD events[] = {CTRL_C_EVENT, CTRL_BREAK_EVENT, CTRL_CLOSE_EVENT, CTRL_LOGOFF_EVENT,
                          CTRL_SHUTDOWN_EVENT};
  for (DWORD event : events) {
    SCOPED_TRACE("event " + std::to_string(event));
    TempDir dir;
    putLargePair(dir);
    putEarlierPair(dir);
    std::atomic<int> endedEarly{0};
    std::function<void()> onEnd;
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) {
      onEnd = [&] {
        if (exists(dir.file("statics0_n.mul.tmp")) || exists(dir.file("statics-clean.lock"))) {
          ++endedEarly;
        }
      };
    }
    {
      RunningExe exe(kExe, dir.path());
      // Held by its full stdout, the run waits in a write that no one will end for it.
      ASSERT_NO_FATAL_FAILURE(waitUntilWriting(exe, dir));
      ASSERT_NO_FATAL_FAILURE(
          stopUntilExited(exe, [&] { return exe.sendConsoleEvent(event, onEnd); }));
      expectStopped(exe.finish(), dir);
    }
    EXPECT_EQ(endedEarly, 0) << "the handler returned before the run had cleaned up";
  }
}

TEST(Executable, CtrlCPressedInItsConsoleEndsTheRun) {
  TestConsole console(kExe);
  TempDir dir;
  putLargePair(dir);
  putEarlierPair(dir);
  RunningExe exe(kExe, dir.path());  // in the console, with its output held in a pipe
  ASSERT_NO_FATAL_FAILURE(waitUntilWriting(exe, dir));
  ASSERT_NO_FATAL_FAILURE(stopUntilExited(exe, [&] { return console.pressCtrlC(); }));
  expectStopped(exe.finish(), dir);
}
#endif  // _WIN32

// One stop request, as the user makes it: SIGTERM, once the run waits in a system call; Ctrl-C
// on Windows, whose handler cancels a write that waits then or later.
void stopOnce(RunningExe& exe) {
#ifdef _WIN32
  ASSERT_TRUE(exe.sendConsoleEvent(CTRL_C_EVENT));
#else
  ASSERT_NO_FATAL_FAILURE(waitUntil(
      exe, [&] { return exe.waiting(); }, "a write that waits"));
  exe.signal(SIGTERM);
#endif
}

// "statics-clean 2>&1 | reader", the reader stalled: the stop cuts short the write that waits,
// and the line the run then says it with, which the pipe cannot take, must not keep the run (and
// its lock) there. It is dropped; the exit status tells.
TEST(Executable, AStopEndsARunWhoseErrorsGoToThePipeNoOneReadsAndKeepsTheEarlierPair) {
  TempDir dir;
  putLargePair(dir);
  putEarlierPair(dir);
  RunningExe exe(kExe, dir.path(), RunningExe::Output::kHeld, RunningExe::Errors::kWithOutput);
  // Held by its full stdout, the run waits in a write of its progress.
  ASSERT_NO_FATAL_FAILURE(waitUntilWriting(exe, dir));
  ASSERT_NO_FATAL_FAILURE(stopOnce(exe));
  ASSERT_NO_FATAL_FAILURE(waitUntil(
      exe, [&] { return exe.exited(); }, "exit"));
  RunResult run = exe.finish();
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_FALSE(has(run.out, "items deleted!"));
#ifndef _WIN32
  EXPECT_FALSE(has(run.out, "statics-clean:")) << "a line the full pipe could take";
#endif
  expectEarlierPair(dir);
  EXPECT_EQ(dir.names(), kCleanFolder);
}

TEST(Executable, AStopOnceTheNewPairIsInPlaceEndsARunWhoseErrorsGoToThePipeNoOneReads) {
  const InputPair pair = manyEntries(entriesFillingThePipeBeforeTheCount());
  const ReferenceResult expected = referenceClean(pair.index, pair.data, {5});
  TempDir dir;
  writeFile(dir.file("staidx0.mul"), pair.index);
  writeFile(dir.file("statics0.mul"), pair.data);
  writeFile(dir.file("todelete.txt"), "5\n");
  putEarlierPair(dir);
  RunningExe exe(kExe, dir.path(), RunningExe::Output::kHeld, RunningExe::Errors::kWithOutput);
  // Its commit done, the run prints its count into the pipe no one reads.
  ASSERT_NO_FATAL_FAILURE(waitUntil(
      exe,
      [&] {
        return !exists(dir.file("statics-clean.journal")) &&
               readFile(dir.file("staidx0_n.mul")) == expected.index;
      },
      "the commit"));
  ASSERT_NO_FATAL_FAILURE(stopOnce(exe));
  ASSERT_NO_FATAL_FAILURE(waitUntil(
      exe, [&] { return exe.exited(); }, "exit"));
  RunResult run = exe.finish();
  EXPECT_EQ(run.exitStatus, 0);
#ifndef _WIN32
  EXPECT_FALSE(has(run.out, "statics-clean:")) << "a line the full pipe could take";
#endif
  expectResult(dir, {5});
  EXPECT_EQ(dir.names(), kCleanFolder);
}

TEST(Executable, AConsoleThatCannotBeWrittenDoesNotStopTheRun) {
  // The pair is what the run is for: it is written, and the exit status says so. The small pair
  // fits the output's buffer, which fails when flushed at the end; the large pair's fails in the
  // middle of the pass.
  struct Case {
    const char* name;
    bool large;
    ExeOptions options;
    std::string reason;
  };
  std::vector<Case> cases;
  for (bool large : {false, true}) {
    ExeOptions gone;
    gone.stdoutReaderGone = true;
    cases.push_back({"a pipe whose reader has gone", large, gone, "Broken pipe"});
#ifndef _WIN32
    ExeOptions full;
    full.stdoutFile = "/dev/full";
    cases.push_back({"a full disk", large, full, "No space left on device"});
#endif
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.large ? ", large pair" : ", small pair"));
    TempDir dir;
    if (c.large) {
      putLargePair(dir, "5\n1234\n");
    } else {
      putPair(dir, smallPair());
      writeFile(dir.file("todelete.txt"), "5\n1234\n");
    }
    putEarlierPair(dir);
    RunResult run = runExe(kExe, dir.path(), c.options);
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.err, "statics-clean: standard output: " + c.reason +
                           "; the new pair is in place, but its count could not be shown\n"
                           "statics-clean: todelete.txt:2: no record of item 0x1234 was found; "
                           "nothing was deleted for it\n");
    expectResult(dir, {5});
    EXPECT_EQ(dir.names(), kCleanFolder);
  }
}

}  // namespace
}  // namespace statics_clean
