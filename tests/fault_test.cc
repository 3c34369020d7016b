// Every file operation of a run, failed in turn.
//
// A run makes a known sequence of file operations. These tests fail each one (once; from there on,
// as a killed process would; or as a short read) and check what the user is left with: either the
// new pair, complete and exact, with the count printed, or the earlier pair as it was, no stray
// file, exit status 1, and an error naming a file.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>

#include "statics/output_pair.h"
#include "statics/pair_journal.h"
#include "support/fault_env.h"
#include "support/fixtures.h"
#include "support/mem_env.h"
#include "support/pair_builder.h"
#include "support/process.h"
#include "support/tool_run.h"
#include "tool.h"

namespace statics_clean {
namespace {

const char kLock[] = "statics-clean.lock";

// The pass's buffers, small, so that a small pair reaches their edges.
constexpr size_t kBufferSize = 4096;
const RunOptions kSmallBuffers{".", kBufferSize, kBufferSize};

// A pair whose data file takes several reads and writes through those buffers (about 16 KiB),
// with one block named twice (a seek), and whose first read holds more than 100 entries, so that
// progress is shown before the second.
MemEnv makeInputs(bool earlierPair) {
  return folderWithPair({600, 7, 3, 8, 9, true}, "1\n5\n", earlierPair);
}

// What a successful run writes and prints.
struct Expected {
  NewPair pair;
  std::string out;
  uint64_t written = 0;  // bytes a successful run writes, the journal's included
};

// The number of file operations a run on env (in a copy) makes before its operation first, or
// all of them.
int operationsBefore(const MemEnv& env, const std::string& first) {
  MemEnv copy = env;
  FaultEnv counting(&copy);
  runToolIn(&counting, kSmallBuffers);
  const auto& log = counting.log();
  return static_cast<int>(std::find(log.begin(), log.end(), first) - log.begin());
}

class FaultWalk : public ::testing::TestWithParam<bool> {
 protected:
  // Runs once with no fault; returns the number of operations a run makes.
  int learn(Expected* expected) {
    MemEnv env = makeInputs(GetParam());
    FaultEnv counting(&env);
    RunResult run = runToolIn(&counting, kSmallBuffers);
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    expected->pair = {env.get("staidx0_n.mul"), env.get("statics0_n.mul")};
    expected->out = run.out;
    expected->written = counting.bytesWritten();
    // The run is what the plain model of the pass gives.
    ReferenceResult model = referenceClean(env.get("staidx0.mul"), env.get("statics0.mul"), {1, 5});
    EXPECT_TRUE(model.index == expected->pair.index && model.data == expected->pair.data);
    EXPECT_NE(run.out.find(std::to_string(model.deleted) + " items deleted!\n"), std::string::npos);
    // Every kind of operation is in the walk.
    std::string kinds;
    for (const std::string& op : counting.log()) kinds += op.substr(0, op.find(' ')) + " ";
    for (const char* kind : {"lock", "stat", "open", "size", "read", "seek", "create", "append",
                             "sync", "close", "syncdir", "rename", "remove", "unlock"}) {
      EXPECT_NE(kinds.find(std::string(kind) + " "), std::string::npos) << kind;
    }
    // The index is read whole; the data file takes several reads and writes.
    const auto& log = counting.log();
    EXPECT_EQ(std::count(log.begin(), log.end(), "read staidx0.mul"), 1);
    EXPECT_GE(std::count(log.begin(), log.end(), "read statics0.mul"), 3);
    EXPECT_GE(std::count(log.begin(), log.end(), "append statics0_n.mul.tmp"), 3);
    // The earlier data file's backup is removed once the new pair is in place.
    EXPECT_EQ(std::count(log.begin(), log.end(), "remove statics0_n.bak"), GetParam() ? 1 : 0);
    if (::testing::Test::HasFailure()) {
      for (const std::string& op : counting.log()) std::printf("  %s\n", op.c_str());
    }
    return counting.operations();
  }
};

TEST_P(FaultWalk, EachOperationFailedOnceLeavesTheNewPairOrTheEarlierOne) {
  const bool earlier = GetParam();
  Expected expected;
  const int operations = learn(&expected);
  for (int k = 1; k <= operations; ++k) {
    MemEnv env = makeInputs(earlier);
    FaultEnv faulty(&env);
    faulty.inject(FaultEnv::Mode::kFailOne, k);
    RunResult run = runToolIn(&faulty, kSmallBuffers);
    const std::string failed = faulty.log().at(static_cast<size_t>(k) - 1);
    const std::string before = k > 1 ? faulty.log().at(static_cast<size_t>(k) - 2) : "";
    SCOPED_TRACE("failed operation " + std::to_string(k) + ": " + failed);
    if (failed == "remove statics0_n.bak" || failed == "remove statics-clean.journal" ||
        failed == "unlock statics-clean.lock") {
      // The pair is in place; only the backup of the earlier data file (with the journal that
      // vouches for it), the journal, or the lock's file remains, and is reported. The next run
      // removes it.
      const std::string left = failed.substr(failed.find(' ') + 1);
      EXPECT_EQ(run.exitStatus, 0);
      EXPECT_EQ(run.out, expected.out);
      EXPECT_EQ(run.err,
                "statics-clean: " + left + ": cannot be removed; the next run removes it\n");
      EXPECT_TRUE(env.has(left));
      RunResult next = runToolIn(&env, kSmallBuffers);
      EXPECT_EQ(next.exitStatus, 0) << next.err;
      expectNewPair(env, expected.pair);
      continue;
    }
    if (failed == "syncdir ." && before == "remove statics0_n.bak") {
      // The pair is on disk to stay; the backup's removal may not be, so the journal stays too.
      EXPECT_EQ(run.exitStatus, 0);
      EXPECT_EQ(run.out, expected.out);
      EXPECT_EQ(run.err,
                "statics-clean: .: cannot sync the folder: Input/output error (injected); the next "
                "run tidies up\n");
      EXPECT_TRUE(env.has("statics-clean.journal"));
      RunResult next = runToolIn(&env, kSmallBuffers);
      EXPECT_EQ(next.exitStatus, 0) << next.err;
      expectNewPair(env, expected.pair);
      continue;
    }
    if (failed == "syncdir ." && before == "rename staidx0_n.mul.tmp staidx0_n.mul") {
      // Too late to undo: the new pair stands, but the run cannot say that it is on disk.
      EXPECT_EQ(run.exitStatus, 1);
      EXPECT_EQ(run.out.find("items deleted!"), std::string::npos);
      EXPECT_EQ(run.err,
                "statics-clean: .: cannot sync the folder: Input/output error (injected); the new "
                "pair is in place, but a power cut may undo it\n");
      EXPECT_TRUE(env.get("staidx0_n.mul") == expected.pair.index);
      EXPECT_TRUE(env.get("statics0_n.mul") == expected.pair.data);
      EXPECT_EQ(env.has("statics0_n.bak"), earlier);  // for the next recovery to read
      EXPECT_TRUE(env.has("statics-clean.journal"));  // which vouches for it
      EXPECT_FALSE(env.has(kLock));
      expectRecoversToEarlierOrNew(env, expected.pair, earlier);
      continue;
    }
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.out.find("items deleted!"), std::string::npos);
    // One line, naming the file whose operation failed.
    EXPECT_EQ(run.err.rfind("statics-clean: ", 0), 0u) << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    EXPECT_NE(run.err.find("Input/output error (injected)"), std::string::npos) << run.err;
    expectEarlierPair(env, earlier);
  }
}

TEST_P(FaultWalk, AShortReadAnywhereIsCaughtOrHarmless) {
  const bool earlier = GetParam();
  Expected expected;
  const int operations = learn(&expected);
  int indexReads = 0;
  int dataReads = 0;
  for (int k = 1; k <= operations; ++k) {
    MemEnv env = makeInputs(earlier);
    FaultEnv faulty(&env);
    faulty.inject(FaultEnv::Mode::kShortRead, k);
    RunResult run = runToolIn(&faulty, kSmallBuffers);
    const std::string op = faulty.log().at(static_cast<size_t>(k) - 1);
    SCOPED_TRACE("operation " + std::to_string(k) + ": " + op);
    if (op.rfind("read staidx0.mul", 0) == 0) {
      // The index is read whole: cut short, it ends before its size says.
      ++indexReads;
      EXPECT_EQ(run.exitStatus, 1);
      EXPECT_NE(run.err.find("staidx0.mul: the file ends at byte"), std::string::npos) << run.err;
      expectEarlierPair(env, earlier);
      continue;
    }
    // The data file is read on from where a short read stopped, so that the output is exact.
    if (op == "read statics0.mul") ++dataReads;
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    expectNewPair(env, expected.pair);
  }
  // The walk reached the index, and data reads before, between and after others.
  EXPECT_EQ(indexReads, 1);
  EXPECT_GE(dataReads, 3);
}

TEST_P(FaultWalk, AKilledRunIsUndoneByTheNextOne) {
  const bool earlier = GetParam();
  Expected expected;
  const int operations = learn(&expected);
  for (int k = 1; k <= operations; ++k) {
    MemEnv env = makeInputs(earlier);
    {
      // From operation k on, nothing reaches the files: the process died there.
      FaultEnv dying(&env);
      dying.inject(FaultEnv::Mode::kCrash, k);
      runToolIn(&dying, kSmallBuffers);
    }
    SCOPED_TRACE("killed at operation " + std::to_string(k));
    expectRecoversToEarlierOrNew(env, expected.pair, earlier);
    // A recovery that is itself killed, at any of its operations, is read the same way by the
    // one after.
    const int recovery = operationsBefore(env, "create statics-clean.journal");
    for (int j = 1; j <= recovery; ++j) {
      MemEnv again = env;
      {
        FaultEnv dyingAgain(&again);
        dyingAgain.inject(FaultEnv::Mode::kCrash, j);
        runToolIn(&dyingAgain, kSmallBuffers);
      }
      SCOPED_TRACE("and its recovery killed at operation " + std::to_string(j));
      expectRecoversToEarlierOrNew(again, expected.pair, earlier);
    }
    // The next run succeeds and leaves no stray file.
    RunResult next = runToolIn(&env, kSmallBuffers);
    EXPECT_EQ(next.exitStatus, 0) << next.err;
    EXPECT_EQ(next.out, expected.out);
    expectNewPair(env, expected.pair);
  }
}

TEST_P(FaultWalk, AFailureDuringTheCleanupAfterAFailureLeavesAStateTheNextRunUndoes) {
  // Operation k fails; the run then cleans up, and operation j of that fails too: once, or as a
  // killed process would from there on. Found this way: a failed removal of the temporary index
  // followed by the removal of the temporary data file left the index alone, which the next run
  // read as a commit under way, and it moved the earlier data file away.
  const bool earlier = GetParam();
  Expected expected;
  const int operations = learn(&expected);
  int cases = 0;
  for (int k = 1; k <= operations; ++k) {
    MemEnv probe = makeInputs(earlier);
    FaultEnv failing(&probe);
    failing.inject(FaultEnv::Mode::kFailOne, k);
    runToolIn(&failing, kSmallBuffers);
    for (int j = k + 1; j <= failing.operations(); ++j) {
      for (FaultEnv::Mode mode : {FaultEnv::Mode::kFailThenCrash, FaultEnv::Mode::kFailTwo}) {
        ++cases;
        MemEnv env = makeInputs(earlier);
        {
          FaultEnv dying(&env);
          dying.inject(mode, k, j);
          runToolIn(&dying, kSmallBuffers);
        }
        SCOPED_TRACE("failed at " + std::to_string(k) + ", " +
                     (mode == FaultEnv::Mode::kFailTwo ? "failed again" : "killed") + " at " +
                     std::to_string(j));
        expectRecoversToEarlierOrNew(env, expected.pair, earlier);
        RunResult next = runToolIn(&env, kSmallBuffers);
        EXPECT_EQ(next.exitStatus, 0) << next.err;
        expectNewPair(env, expected.pair);
      }
    }
  }
  EXPECT_GT(cases, 0);
}

TEST_P(FaultWalk, ADiskThatFillsUpFailsTheRunCleanly) {
  const bool earlier = GetParam();
  Expected expected;
  learn(&expected);
  const uint64_t journal = std::strlen(kJournalHeader);
  const uint64_t total = expected.written;
  ASSERT_GT(total, journal + expected.pair.data.size() + expected.pair.index.size());
  // The disk that holds one buffer of the new data file fills up in its middle.
  ASSERT_GT(expected.pair.data.size(), 2 * kBufferSize);
  // The journal's first line, the new data file, the new index and the commit record, in that
  // order; the error names the file whose write failed.
  const uint64_t withData = journal + expected.pair.data.size();
  struct Case {
    uint64_t space;
    const char* file;
  };
  for (const Case& c :
       {Case{0, "statics-clean.journal"}, Case{journal - 1, "statics-clean.journal"},
        Case{journal, "statics0_n.mul.tmp"}, Case{journal + kBufferSize, "statics0_n.mul.tmp"},
        Case{withData, "staidx0_n.mul.tmp"}, Case{total - 1, "statics-clean.journal"}}) {
    MemEnv env = makeInputs(earlier);
    FaultEnv full(&env);
    full.limitSpace(c.space);
    RunResult run = runToolIn(&full, kSmallBuffers);
    SCOPED_TRACE("space " + std::to_string(c.space));
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.err.rfind(std::string("statics-clean: ") + c.file + ": ", 0), 0u) << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    EXPECT_NE(run.err.find("No space left on device\n"), std::string::npos) << run.err;
    EXPECT_EQ(run.out.find("items deleted!"), std::string::npos);
    expectEarlierPair(env, earlier);
  }
  MemEnv env = makeInputs(earlier);
  FaultEnv enough(&env);
  enough.limitSpace(total);
  EXPECT_EQ(runToolIn(&enough, kSmallBuffers).exitStatus, 0);
}

TEST(ConsoleAfterAFailure, ATerminalGetsTheProgressLineEndedAndAFileNoExtraByte) {
  for (bool terminal : {true, false}) {
    SCOPED_TRACE(terminal ? "terminal" : "redirected");
    MemEnv env = makeInputs(false);
    env.terminal = terminal;
    FaultEnv full(&env);
    // The journal is written; the first write of the new data file fails, after progress was
    // shown.
    full.limitSpace(std::strlen(kJournalHeader) + 1);
    RunResult run = runToolIn(&full, kSmallBuffers);
    EXPECT_EQ(run.exitStatus, 1);
    ASSERT_FALSE(run.out.empty());
    EXPECT_EQ(run.out.rfind("\r0.00 %", 0), 0u);
    EXPECT_EQ(run.out.back() == '\n', terminal) << run.out.substr(run.out.size() - 10);
    EXPECT_EQ(run.out.find("100.00"), std::string::npos);
  }
}

TEST(ConsoleWhileRunning, ATerminalSeesEachLineAtOnceAndARedirectedRunBuffers) {
  // The console stream is fully buffered here, as stdout is when redirected. What the file holds
  // on disk when the pass reads the data file again shows whether the lines were flushed.
  for (bool terminal : {true, false}) {
    SCOPED_TRACE(terminal ? "terminal" : "redirected");
    MemEnv env = makeInputs(false);
    env.terminal = terminal;
    ScratchStream out;
    ScratchStream err;
    std::setvbuf(out.get(), nullptr, _IOFBF, 1 << 20);
    FaultEnv watched(&env);
    std::string seenMidRun;
    int dataReads = 0;
    watched.watch([&](const std::string& op) {
      if (op == "read statics0.mul" && ++dataReads == 2) seenMidRun = readFile(out.path());
    });
    ToolContext context;
    context.env = &watched;
    context.out = out.get();
    context.err = err.get();
    context.readBufferSize = kBufferSize;
    context.writeBufferSize = kBufferSize;
    ASSERT_EQ(runTool(context), 0);
    ASSERT_GE(dataReads, 2);  // the pass was looked at in its middle
    if (terminal) {
      EXPECT_EQ(seenMidRun.rfind("\r0.00 %\r", 0), 0u) << seenMidRun;
      EXPECT_EQ(seenMidRun.find("100.00"), std::string::npos);
    } else {
      EXPECT_EQ(seenMidRun, "");
    }
    EXPECT_NE(out.contents().find("items deleted!\n"), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(EarlierPair, FaultWalk, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "Present" : "Absent";
                         });

}  // namespace
}  // namespace statics_clean
