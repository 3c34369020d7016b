// The executable's command line as people use it: help and the version, which touch nothing and
// wait for no key; a folder or a file named, or dropped onto the program on Windows, the run then
// working there; the program's own folder, when the working folder holds no map; and what is not
// understood, which touches nothing either.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "command_line.h"
#include "support/exe_fixtures.h"
#include "support/fixtures.h"
#include "support/pair_builder.h"
#include "support/process.h"

namespace statics_clean {
namespace {

namespace fs = std::filesystem;

const std::string kExe = STATICS_CLEAN_EXE;

// A path as the user gives it: on Windows in full and in backslashes, as a drop onto the program
// passes it.
std::string given(const std::string& path) {
#ifdef _WIN32
  return fullPathOf(path);
#else
  return path;
#endif
}

// A folder of map files with a list and an earlier pair, as a run would find it.
void putMapFolder(const TempDir& dir, const std::string& list = "3\n") {
  putPair(dir, smallPair());
  writeFile(dir.file("todelete.txt"), list);
  putEarlierPair(dir);
}

// The lines on standard error of a run that finds no map where it works, in folder.
std::string noMapLines(const std::string& folder) {
  return "statics-clean: todelete.txt: No such file or directory; nothing will be deleted\n"
         "statics-clean: staidx0.mul: No such file or directory in " +
         fullPathOf(folder) +
         " (start statics-clean in the folder of the map files); no new pair was written\n";
}

TEST(ExecutableCommandLine, HelpAndTheVersionAnswerOnStandardOutputTouchNothingAndWaitForNoKey) {
  const std::string versionLine = std::string("statics-clean ") + STATICS_CLEAN_VERSION + "\n";
  ASSERT_EQ(versionText().compare(0, versionLine.size(), versionLine), 0);
  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  const Case cases[] = {
      {{"--help"}, kUsage},
      {{"-h"}, kUsage},
      {{"/?"}, kUsage},
      {{"--help", "--bogus", "elsewhere"}, kUsage},
      {{"one", "two", "-h"}, kUsage},
      {{"--version"}, versionText()},
      {{"-V"}, versionText()},
  };
  TempDir dir;
  putMapFolder(dir);
  const std::string before = snapshot(dir);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    // Its standard input stays open: a run would wait on it for its key.
    RunningExe exe(kExe, dir.path(), RunningExe::Output::kDrained, RunningExe::Errors::kOwnFile,
                   c.args);
    ASSERT_NO_FATAL_FAILURE(waitUntil(
        exe, [&] { return exe.exited(); }, "exit"));
    RunResult run = exe.finish();
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(snapshot(dir), before);
  }
}

TEST(ExecutableCommandLine, WhatIsNotUnderstoodIsOneLineThenTheWaitForAKeyAndStatusTwo) {
  // The line waits for its key as a run's last line does: a window opened by dropping two files
  // onto the program stays open to show it.
  TempDir dir;
  putMapFolder(dir);
  const std::string before = snapshot(dir);
  const std::string help = "; try 'statics-clean --help'\n";
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      {{"--bogus"}, "statics-clean: --bogus: unknown option" + help},
      {{"-v", "--help"}, "statics-clean: -v: unknown option" + help},
      {{given(dir.file("staidx0.mul")), given(dir.file("statics0.mul"))},
       "statics-clean: " + given(dir.file("statics0.mul")) +
           ": more than one folder or file named" + help},
      {{"nowhere"}, "statics-clean: nowhere: No such file or directory" + help},
      {{given(dir.file("nowhere/todelete.txt"))},
       "statics-clean: " + given(dir.file("nowhere/todelete.txt")) + ": No such file or directory" +
           help},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    RunningExe exe(kExe, dir.path(), RunningExe::Output::kDrained, RunningExe::Errors::kWithOutput,
                   c.args);
    ASSERT_NO_FATAL_FAILURE(waitUntil(
        exe, [&] { return exe.outputSoFar() == c.err; }, "the line"));
    EXPECT_FALSE(exe.exited());
    exe.sendStdin("\n");
    RunResult run = exe.finish();
    EXPECT_EQ(run.exitStatus, kUsageErrorStatus);
    EXPECT_EQ(run.out, c.err);
    EXPECT_EQ(snapshot(dir), before);
  }
}

TEST(ExecutableCommandLine, AFolderOrAFileNamedFromElsewhereIsWhereTheRunWorks) {
  // A folder whose name has blanks and letters beyond ASCII, named in full, or by one of its
  // files, as a drop onto the program on Windows names it: the run writes the new pair there,
  // says so first, and leaves the working folder as it was.
  TempDir top;
  const std::string maps = top.file(
      "\xD0\xBA\xD0\xB0\xD1\x80\xD1\x82\xD1\x8B "
      "\xE5\x9C\xB0\xE5\x9B\xBE caf\xC3\xA9");  // "карты 地图 café"
  ASSERT_TRUE(fs::create_directory(fs::u8path(maps)));
  TempDir working;
  const InputPair pair = smallPair();
  const ReferenceResult expected = referenceClean(pair.index, pair.data, {3});
  for (const std::string& name : {maps, maps + "/todelete.txt", maps + "/staidx0.mul"}) {
    SCOPED_TRACE(name);
    writeFile(maps + "/staidx0.mul", pair.index);
    writeFile(maps + "/statics0.mul", pair.data);
    writeFile(maps + "/todelete.txt", "3\n1234\n");
    writeFile(maps + "/staidx0_n.mul", "earlier index");
    RunResult run = runExe(kExe, working.path(), {{given(name)}, "\n"});
    EXPECT_EQ(run.exitStatus, 0);
    // Its files named as a run started there names them.
    EXPECT_EQ(run.err, "statics-clean: working in " + fullPathOf(maps) +
                           "\n"
                           "statics-clean: todelete.txt:2: no record of item 0x1234 was found; "
                           "nothing was deleted for it\n"
                           "statics-clean: todelete.txt: 2 IDs read; 1 of its lines is warned of "
                           "above\n");
    EXPECT_EQ(run.out, "\r0.00 %\r40.00 %\r80.00 %\r100.00 %\n" + std::to_string(expected.deleted) +
                           " items deleted!\n");
    EXPECT_TRUE(readFile(maps + "/staidx0_n.mul") == expected.index);
    EXPECT_TRUE(readFile(maps + "/statics0_n.mul") == expected.data);
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(fs::u8path(maps))) {
      left.push_back(entry.path().filename().u8string());
    }
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, kCleanFolder);
    EXPECT_EQ(working.names(), std::vector<std::string>{});
  }
}

TEST(ExecutableCommandLine, TheWorkingFolderNamedRunsAsWithNothingNamed) {
  TempDir dir;
  putMapFolder(dir, "3\nnone\n");
  const RunResult plain = runExe(kExe, dir.path(), {{}, "\n"});
  ASSERT_EQ(plain.exitStatus, 0) << plain.err;
  ASSERT_NE(plain.err, "");
  for (const std::string& name : {std::string("."), std::string("todelete.txt"), given(dir.path()),
                                  given(dir.file("statics0.mul"))}) {
    SCOPED_TRACE(name);
    putEarlierPair(dir);
    RunResult run = runExe(kExe, dir.path(), {{name}, "\n"});
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.out, plain.out);
    EXPECT_EQ(run.err, plain.err);
    EXPECT_EQ(dir.names(), kCleanFolder);
  }
}

TEST(ExecutableCommandLine, AFolderWithoutTheMapGetsNothingNotEvenTheLock) {
  // A folder under the lock's name: a run that took its lock there would stop on it, and say so.
  TempDir empty;
  ASSERT_TRUE(fs::create_directory(fs::u8path(empty.file("statics-clean.lock"))));
  const std::string before = snapshot(empty);
  TempDir working;
  // Named, and as the working folder with nothing named (the program's folder holds no map
  // either).
  RunResult named = runExe(kExe, working.path(), {{given(empty.path())}, "\n"});
  EXPECT_EQ(named.exitStatus, 1);
  EXPECT_EQ(named.out, "");
  EXPECT_EQ(named.err, "statics-clean: working in " + fullPathOf(empty.path()) + "\n" +
                           noMapLines(empty.path()));
  RunResult started = runExe(kExe, empty.path(), {{}, "\n"});
  EXPECT_EQ(started.exitStatus, 1);
  EXPECT_EQ(started.out, "");
  EXPECT_EQ(started.err, noMapLines(empty.path()));
  EXPECT_EQ(snapshot(empty), before);
  EXPECT_EQ(working.names(), std::vector<std::string>{});
}

// The program's own folder: a copy of the executable beside a map, started elsewhere.
TEST(ExecutableCommandLine, StartedWhereNoMapIsTheRunWorksInTheProgramsFolderThatHoldsOne) {
  TempDir program;
  putMapFolder(program);
  const std::string copy = program.file(fs::u8path(kExe).filename().u8string());
  fs::copy_file(fs::u8path(kExe), fs::u8path(copy));
#ifdef _WIN32
  // As "Run as administrator" starts a program: in System32, which must get nothing.
  const std::string working = "C:\\windows\\system32";
  std::vector<std::string> before;
  for (const auto& entry : fs::directory_iterator(working)) {
    before.push_back(entry.path().filename().u8string());
  }
#else
  TempDir workingDir;
  ASSERT_TRUE(fs::create_directory(workingDir.file("statics-clean.lock")));  // as above
  const std::string working = workingDir.path();
  const std::string before = snapshot(workingDir);
#endif
  RunResult run = runExe(copy, working, {{}, "\n"});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.err, "statics-clean: no map files in " + fullPathOf(working) +
                         "; working in the program's folder, " + fullPathOf(program.path()) + "\n");
  EXPECT_NE(run.out.find(" items deleted!\n"), std::string::npos);
  expectResult(program, {3});
#ifdef _WIN32
  std::vector<std::string> after;
  for (const auto& entry : fs::directory_iterator(working)) {
    after.push_back(entry.path().filename().u8string());
  }
  EXPECT_EQ(after, before);
#else
  EXPECT_EQ(snapshot(workingDir), before);
#endif
}

}  // namespace
}  // namespace statics_clean
