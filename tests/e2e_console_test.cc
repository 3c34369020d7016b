// The built executable's console: its lines as a console shows them, the wait for a key at the
// end, a console that cannot be written, and the requests to stop a run, before its commit or
// after it.

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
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
      L" (start statics-clean in the folder of the map files); no new pair was written\n";
  const std::wstring screen = console.screenText();
  EXPECT_TRUE(screen == expected) << narrow(screen);
}

TEST(Executable, OnAConsoleAQuotedLineOfTheListShowsItsText) {
  // A line of Cyrillic in UTF-8, and one of "ANSI" 8-bit text: both quotes show as characters,
  // the 8-bit one as the system's code page has its byte 0xE9.
  const UINT page = GetACP();
  const wchar_t* e9 = page == 1252 ? L"\u00E9" : page == 1251 ? L"\u0439" : nullptr;
  if (e9 == nullptr) GTEST_SKIP() << "no test for code page " << page;
  TestConsole console(kExe);
  TempDir dir;
  writeFile(dir.file("staidx0.mul"), "");
  writeFile(dir.file("statics0.mul"), "");
  writeFile(dir.file("todelete.txt"),
            "none \xD0\xB4\xD0\xB5\xD1\x80\xD0\xB5\xD0\xB2\xD0\xBE\r\nnone caf\xE9\r\n");
  ExeOptions options;
  options.stderrHandle = console.screenHandle();
  RunResult run = runExe(kExe, dir.path(), options);
  EXPECT_EQ(run.exitStatus, 0);
  const std::wstring screen = console.screenText();
  const std::wstring lines[] = {
      L"statics-clean: todelete.txt:1: \"none \u0434\u0435\u0440\u0435\u0432\u043E\" holds no ID; "
      L"line ignored: write the ID first\n",
      L"statics-clean: todelete.txt:2: \"none caf" + std::wstring(e9) +
          L"\" holds no ID; line ignored: write the ID first\n",
  };
  for (const std::wstring& line : lines) {
    EXPECT_NE(screen.find(line), std::wstring::npos) << narrow(screen);
  }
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
                           "nothing was deleted for it\n"
                           "statics-clean: todelete.txt: 2 IDs read; 1 of its lines is warned of "
                           "above\n");
    expectResult(dir, {5});
    EXPECT_EQ(dir.names(), kCleanFolder);
  }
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

// ---- Stops ----
//
// A run is held by its full standard output, a pipe no one reads, in a write that no one will end
// for it: of its progress while it writes the new pair, or of its count once the new pair is in
// place. The user then asks it to stop. Before the commit, the run ends as a failure does, with
// its temporaries and its lock removed and the earlier pair kept; after it, the run ends at once
// with status 0 and says that the new pair stands. Either way it says so on standard error; when
// that goes into the same stalled pipe ("statics-clean 2>&1 | reader"), the line, which the pipe
// cannot take, must not keep the run (and its lock) there: it is dropped, and the exit status
// tells.

// When the stop comes.
enum class StopMoment { kWhileWriting, kAfterTheCommit };

// A stop request as the user makes it: a signal (POSIX) or a console control event (Windows) sent
// to the run; on Windows also Ctrl-C pressed in a console the run shares with other programs,
// which all get it.
struct StopRequest {
  const char* name;
  int code;  // the signal, or the console control event
  bool pressedInItsConsole;
};

const StopRequest kStopRequests[] = {
#ifdef _WIN32
    // Ctrl-C, Ctrl-Break, the console window closed, the user logging off, the system shutting
    // down.
    {"CtrlC", CTRL_C_EVENT, false},
    {"CtrlBreak", CTRL_BREAK_EVENT, false},
    {"ConsoleClosed", CTRL_CLOSE_EVENT, false},
    {"LogOff", CTRL_LOGOFF_EVENT, false},
    {"Shutdown", CTRL_SHUTDOWN_EVENT, false},
    {"CtrlCPressedInItsConsole", CTRL_C_EVENT, true},
#else
    // Ctrl-C, kill's default, the terminal closed, Ctrl-\.
    {"SIGINT", SIGINT, false},
    {"SIGTERM", SIGTERM, false},
    {"SIGHUP", SIGHUP, false},
    {"SIGQUIT", SIGQUIT, false},
#endif
};

struct StopCase {
  StopRequest request;
  StopMoment moment;
  RunningExe::Errors errors;  // standard error in a file of its own, or in standard output's pipe
};

// Every request at every moment, with standard error apart and with standard output.
std::vector<StopCase> everyStopCase() {
  std::vector<StopCase> cases;
  for (const StopRequest& request : kStopRequests) {
    for (StopMoment moment : {StopMoment::kWhileWriting, StopMoment::kAfterTheCommit}) {
      for (RunningExe::Errors errors :
           {RunningExe::Errors::kOwnFile, RunningExe::Errors::kWithOutput}) {
        cases.push_back({request, moment, errors});
      }
    }
  }
  return cases;
}

std::string describe(const StopCase& c) {
  return std::string(c.request.name) +
         (c.moment == StopMoment::kWhileWriting ? "_WhileWriting" : "_AfterTheCommit") +
         (c.errors == RunningExe::Errors::kOwnFile ? "_ErrorsApart" : "_ErrorsWithOutput");
}

#ifdef _WIN32
// The console control events after which the system ends the process as soon as the handler
// returns: the console window closed, logging off, shutting down.
bool endsTheProcess(const StopRequest& request) {
  return !request.pressedInItsConsole && request.code != CTRL_C_EVENT &&
         request.code != CTRL_BREAK_EVENT;
}
#endif

// Makes a stop request of a run, once, as the user makes it, with what that takes around the run.
class StopRequester {
 public:
  // Before the run starts: on Windows, Ctrl-C is pressed in a console the run must start in.
  StopRequester(const StopRequest& request, const TempDir& dir) : request_(request) {
#ifdef _WIN32
    dir_ = &dir;
    if (request.pressedInItsConsole) console_.reset(new TestConsole(kExe));
#else
    (void)dir;
#endif
  }

  // Once the run waits in a write. On POSIX the signal is sent once the run sleeps in that write.
  // On Windows the request's handler cancels a write that waits then or later, until the run is
  // over.
  void request(RunningExe& exe) {
#ifdef _WIN32
    if (console_ != nullptr) {
      ASSERT_TRUE(console_->pressCtrlC()) << GetLastError();
      return;
    }
    // The handler of an event that ends the process must not return before the run has removed
    // what it wrote. What the folder holds once the handler's thread has ended shows it, also
    // where the process is not ended then (Wine).
    std::function<void()> onEnd;
    if (endsTheProcess(request_)) {
      onEnd = [this] {
        for (const char* name : {"statics-clean.lock", "statics-clean.journal",
                                 "statics0_n.mul.tmp", "staidx0_n.mul.tmp", "statics0_n.bak"}) {
          if (exists(dir_->file(name))) endedEarly_ = true;
        }
      };
    }
    ASSERT_TRUE(exe.sendConsoleEvent(static_cast<DWORD>(request_.code), onEnd)) << GetLastError();
#else
    ASSERT_NO_FATAL_FAILURE(waitUntil(
        exe, [&] { return exe.waiting(); }, "a write that waits"));
    exe.signal(request_.code);
#endif
  }

#ifdef _WIN32
  // After an event that ends the process: whether its handler returned while the run still had
  // files to remove. Read once the run has been finished.
  bool handlerReturnedEarly() const { return endedEarly_; }
#endif

 private:
  StopRequest request_;
#ifdef _WIN32
  const TempDir* dir_ = nullptr;
  std::atomic<bool> endedEarly_{false};
  std::unique_ptr<TestConsole> console_;
#endif
};

std::string stopCaseName(const ::testing::TestParamInfo<StopCase>& info) {
  return describe(info.param);
}

// For gtest, which names a case's parameter with the case.
void PrintTo(const StopCase& c, std::ostream* os) { *os << describe(c); }

class ExecutableStopped : public ::testing::TestWithParam<StopCase> {};

TEST_P(ExecutableStopped, EndsWhereItWaitsKeepingTheEarlierPairOrSayingTheNewOneStands) {
  const StopCase& c = GetParam();
  const bool afterTheCommit = c.moment == StopMoment::kAfterTheCommit;
  // After the commit, a pair whose progress fills the pipe and whose count does not fit.
  const InputPair small =
      afterTheCommit ? manyEntries(entriesFillingThePipeBeforeTheCount()) : InputPair();
  const InputPair& pair = afterTheCommit ? small : largePair();
  const ReferenceResult expected =
      afterTheCommit ? referenceClean(pair.index, pair.data, {5}) : ReferenceResult();
  TempDir dir;
  putPair(dir, pair);
  writeFile(dir.file("todelete.txt"), "5\n");
  putEarlierPair(dir);
  StopRequester stopper(c.request, dir);
  RunResult run;
  {
    RunningExe exe(kExe, dir.path(), RunningExe::Output::kHeld, c.errors);
    if (afterTheCommit) {
      // The new index in place, and the journal gone. The index is not opened to be compared: on
      // Windows a file open in the test stops the commit's rename over it, and the run then
      // keeps the earlier pair. Its size tells it from the earlier one.
      ASSERT_NE(expected.index.size(), std::string("earlier index").size());
      ASSERT_NO_FATAL_FAILURE(waitUntil(
          exe,
          [&] {
            std::error_code ec;
            return !exists(dir.file("statics-clean.journal")) &&
                   std::filesystem::file_size(dir.file("staidx0_n.mul"), ec) ==
                       expected.index.size();
          },
          "the commit"));
    } else {
      ASSERT_NO_FATAL_FAILURE(waitUntilWriting(exe, dir));
    }
    ASSERT_NO_FATAL_FAILURE(stopper.request(exe));
    ASSERT_NO_FATAL_FAILURE(waitUntil(
        exe, [&] { return exe.exited(); }, "exit"));
    run = exe.finish();
  }
#ifdef _WIN32
  if (endsTheProcess(c.request)) {
    EXPECT_FALSE(stopper.handlerReturnedEarly())
        << "the handler returned before the run had cleaned up";
  }
#endif
  const bool errorsApart = c.errors == RunningExe::Errors::kOwnFile;
  if (afterTheCommit) {
    EXPECT_EQ(run.exitStatus, 0);
    if (errorsApart) {
      EXPECT_EQ(run.err,
                "statics-clean: interrupted after the new pair was committed; the new pair "
                "is in place (" +
                    std::to_string(expected.deleted) + " items deleted)\n");
    }
    expectResult(dir, {5});
  } else {
    EXPECT_EQ(run.exitStatus, 1);
    if (errorsApart) {
      EXPECT_EQ(run.err, "statics-clean: interrupted; no new pair was written\n");
    }
    EXPECT_FALSE(has(run.out, "items deleted!"));
    expectEarlierPair(dir);
  }
#ifndef _WIN32
  // A line the full pipe could take: none goes out.
  if (!errorsApart) {
    EXPECT_FALSE(has(run.out, "statics-clean:")) << run.out.substr(0, 200);
  }
#endif
  EXPECT_EQ(dir.names(), kCleanFolder);
}

INSTANTIATE_TEST_SUITE_P(EveryRequest, ExecutableStopped, ::testing::ValuesIn(everyStopCase()),
                         stopCaseName);

}  // namespace
}  // namespace statics_clean
