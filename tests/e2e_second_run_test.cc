// The built executable beside another run of it: a second run while the first writes, a run
// after one that was killed, and two runs started at points of each other. The run lock lets one
// write at a time; what stands at the end is the pair of the run that succeeded last.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/exe_fixtures.h"
#include "support/fixtures.h"
#include "support/pair_builder.h"
#include "support/process.h"

namespace statics_clean {
namespace {

const std::string kExe = STATICS_CLEAN_EXE;

using Names = std::vector<std::string>;

TEST(Executable, ASecondRunWhileTheFirstIsWritingDoesNothingAndSaysSo) {
  TempDir dir;
  putLargePair(dir, "5\n");
  putEarlierPair(dir);
  RunningExe first(kExe, dir.path());
  ASSERT_NO_FATAL_FAILURE(waitUntilWriting(first, dir));
  // The user edits the list and starts the tool again while the first window still works.
  const Names during = dir.names();
  writeFile(dir.file("todelete.txt"), "6\n7\n");
  RunResult second = runExe(kExe, dir.path());
  EXPECT_EQ(second.exitStatus, 1);
  EXPECT_EQ(second.out, "");
  EXPECT_EQ(second.err, kLockMessage);
  EXPECT_EQ(dir.names(), during);  // the first run's lock and temporary untouched, nothing added
  expectEarlierPair(dir);

  RunResult run = first.finish();
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_TRUE(has(run.out, "\n1000 items deleted!\n"));
  expectResult(dir, {5});
  EXPECT_EQ(dir.names(), kCleanFolder);
}

TEST(Executable, AfterAKillTheEarlierPairStandsAndTheNextRunSucceeds) {
  TempDir dir;
  putLargePair(dir, "5\n");
  putEarlierPair(dir);
  {
    RunningExe exe(kExe, dir.path());
    ASSERT_NO_FATAL_FAILURE(waitUntilWriting(exe, dir));
    exe.terminate();
    EXPECT_EQ(exe.finish().exitStatus, -1);
  }
  expectEarlierPair(dir);
  // The killed run's lock went with it: the next run takes over whatever it left.
  writeFile(dir.file("todelete.txt"), "6\n7\n");
  RunResult run = runExe(kExe, dir.path());
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_TRUE(has(run.out, "\n2000 items deleted!\n"));
  EXPECT_EQ(dir.names(), kCleanFolder);
  expectResult(dir, {6, 7});
}

TEST(Executable, TwoRunsInOneFolderLeaveThePairOfTheOneThatSucceededLast) {
  // Run A starts with one list; the user replaces the list and starts run B at a point of A's
  // run, from before its first output to after it ended. A is not held: where B lands within
  // each point's reach depends on the machine, and what must hold does not.
  enum Offset { kAtOnce, kLockTaken, kWriting, kIndexWritten, kCounted, kReleased, kExited };
  const char* const offsetNames[] = {"at once",
                                     "lock file there",
                                     "data temporary there",
                                     "index temporary there",
                                     "A's count printed",
                                     "A's lock released",
                                     "A exited"};
  const InputPair pair = manyEntries(200000);
  const ReferenceResult resultA = referenceClean(pair.index, pair.data, {5});
  const ReferenceResult resultB = referenceClean(pair.index, pair.data, {6, 7});
  ASSERT_NE(resultA.deleted, resultB.deleted);
  const std::string countA = std::to_string(resultA.deleted) + " items deleted!\n";
  const std::string countB = std::to_string(resultB.deleted) + " items deleted!\n";
  // Which list a run read, from the count it printed.
  auto resultOf = [&](const RunResult& r) -> const ReferenceResult* {
    if (has(r.out, "\n" + countA)) return &resultA;
    if (has(r.out, "\n" + countB)) return &resultB;
    return nullptr;
  };

  std::string summary;
  for (int offset = kAtOnce; offset <= kExited; ++offset) {
    int aWon = 0, bWon = 0, bothWon = 0;
    for (bool earlier : {false, true}) {
      for (int repeat = 0; repeat < 2; ++repeat) {
        SCOPED_TRACE(std::string("B started: ") + offsetNames[offset] +
                     (earlier ? ", earlier pair present" : ""));
        TempDir dir;
        writeFile(dir.file("staidx0.mul"), pair.index);
        writeFile(dir.file("statics0.mul"), pair.data);
        writeFile(dir.file("todelete.txt"), "5\n");
        if (earlier) putEarlierPair(dir);

        RunResult a, b;
        {
          RunningExe exe(kExe, dir.path(), RunningExe::Output::kDrained);
          auto counted = [&] { return has(exe.outputSoFar(), "items deleted!\n"); };
          std::function<bool()> reached;
          switch (offset) {
            case kLockTaken:
              reached = [&] { return exists(dir.file("statics-clean.lock")) || counted(); };
              break;
            case kWriting:
              reached = [&] { return exists(dir.file("statics0_n.mul.tmp")) || counted(); };
              break;
            case kIndexWritten:
              reached = [&] { return exists(dir.file("staidx0_n.mul.tmp")) || counted(); };
              break;
            case kCounted: reached = counted; break;
            case kReleased:
            case kExited:
              reached = [&] { return counted() && !exists(dir.file("statics-clean.lock")); };
              break;
            default: reached = [] { return true; };
          }
          ASSERT_NO_FATAL_FAILURE(waitUntil(exe, reached, offsetNames[offset]));
          if (offset == kExited) a = exe.finish();
          // The new list replaces the old whole, as an editor saves it. A run must not fail for
          // a rename under way. (Windows refuses to replace a file while a run reads it: the
          // rename is tried again until the run has closed it.)
          writeFile(dir.file("todelete.txt.new"), "6\n7\n");
          std::error_code ec;
          ASSERT_NO_FATAL_FAILURE(waitUntil(
              exe,
              [&] {
                std::filesystem::rename(dir.file("todelete.txt.new"), dir.file("todelete.txt"), ec);
                return !ec;
              },
              "replaced list"));
          b = runExe(kExe, dir.path());
          if (offset != kExited) a = exe.finish();
        }

        for (const RunResult* r : {&a, &b}) {
          SCOPED_TRACE(r == &a ? "run A" : "run B");
          if (r->exitStatus == 0) {
            EXPECT_EQ(r->err, "");
            EXPECT_NE(resultOf(*r), nullptr) << r->out;
          } else {
            EXPECT_EQ(r->exitStatus, 1);
            EXPECT_EQ(r->err, kLockMessage);
            EXPECT_EQ(r->out, "");
          }
        }
        ASSERT_TRUE(a.exitStatus == 0 || b.exitStatus == 0) << "one of them holds the lock";
        EXPECT_EQ(dir.names(), kCleanFolder);
        const std::string index = readFile(dir.file("staidx0_n.mul"));
        const std::string data = readFile(dir.file("statics0_n.mul"));
        auto stands = [&](const ReferenceResult* r) {
          return r != nullptr && index == r->index && data == r->data;
        };
        if (a.exitStatus == 0 && b.exitStatus == 0) {
          ++bothWon;
          // One after the other: the pair is the one that committed last, B's when A was done.
          EXPECT_TRUE(stands(resultOf(b)) || (offset < kReleased && stands(resultOf(a))));
        } else if (a.exitStatus == 0) {
          ++aWon;
          EXPECT_TRUE(stands(resultOf(a)));
        } else {
          ++bWon;
          EXPECT_TRUE(stands(resultOf(b)));
        }
      }
    }
    summary += std::string("  B started when ") + offsetNames[offset] + ": A alone succeeded " +
               std::to_string(aWon) + ", B alone " + std::to_string(bWon) + ", both " +
               std::to_string(bothWon) + "\n";
  }
  std::printf("%s", summary.c_str());
}

}  // namespace
}  // namespace statics_clean
