// Every file operation of a run, failed in turn.
//
// A run makes a known sequence of file operations. These tests walk over them, faulting each one
// in turn (it fails once; it and every later one fail, as when a killed process; it reads short;
// the disk is full from it on) and check what the user is left with: either the new pair,
// complete and exact, with the count printed, or the earlier pair as it was, no stray file, exit
// status 1, and an error naming a file.

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "commit/output_pair.h"
#include "commit/pair_journal.h"
#include "support/fault_env.h"
#include "support/fixtures.h"
#include "support/mem_env.h"
#include "support/operation_walk.h"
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

class FaultWalk : public ::testing::TestWithParam<bool> {
 protected:
  bool earlier() const { return GetParam(); }
  MemEnv inputs() const { return makeInputs(earlier()); }

  // Runs once with no fault, to learn what a run writes and how many operations it makes.
  void SetUp() override {
    MemEnv env = inputs();
    const WalkStep clean = runStruckAt(&env, AtOperation(), 0, kSmallBuffers);
    const RunResult& run = clean.run;
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    expected_.pair = {env.get("staidx0_n.mul"), env.get("statics0_n.mul")};
    expected_.out = run.out;
    expected_.written = clean.bytesWritten;
    operations_ = static_cast<int>(clean.log.size());
    // The run is what the plain model of the pass gives.
    ReferenceResult model = referenceClean(env.get("staidx0.mul"), env.get("statics0.mul"), {1, 5});
    EXPECT_TRUE(model.index == expected_.pair.index && model.data == expected_.pair.data);
    EXPECT_NE(run.out.find(std::to_string(model.deleted) + " items deleted!\n"), std::string::npos);
    // Every kind of operation is in the walk.
    std::string kinds;
    for (const std::string& op : clean.log) kinds += op.substr(0, op.find(' ')) + " ";
    for (const char* kind : {"lock", "stat", "open", "size", "read", "seek", "create", "append",
                             "sync", "close", "syncdir", "rename", "remove", "unlock"}) {
      EXPECT_NE(kinds.find(std::string(kind) + " "), std::string::npos) << kind;
    }
    // The index is read whole; the data file takes several reads and writes.
    const std::vector<std::string>& log = clean.log;
    EXPECT_EQ(std::count(log.begin(), log.end(), "read staidx0.mul"), 1);
    EXPECT_GE(std::count(log.begin(), log.end(), "read statics0.mul"), 3);
    EXPECT_GE(std::count(log.begin(), log.end(), "append statics0_n.mul.tmp"), 3);
    // The earlier data file's backup is removed once the new pair is in place.
    EXPECT_EQ(std::count(log.begin(), log.end(), "remove statics0_n.bak"), earlier() ? 1 : 0);
    if (HasFailure()) {
      for (const std::string& op : log) std::printf("  %s\n", op.c_str());
    }
  }

  // The next run on env succeeds, prints what a run on the inputs prints, and leaves exactly the
  // new pair.
  void expectNextRunSucceeds(MemEnv* env) {
    RunResult next = runToolIn(env, kSmallBuffers);
    EXPECT_EQ(next.exitStatus, 0) << next.err;
    EXPECT_EQ(next.out, expected_.out);
    expectNewPair(*env, expected_.pair);
  }

  Expected expected_;
  int operations_ = 0;
};

TEST_P(FaultWalk, EachOperationFailedOnceLeavesTheNewPairOrTheEarlierOne) {
  walkOperations(
      inputs(), {faultAt(FaultEnv::Mode::kFailOne), kSmallBuffers},
      [&](const WalkStep& step, MemEnv& env) {
        const RunResult& run = step.run;
        const std::string failed = step.op(step.at);
        const std::string before = step.op(step.at - 1);
        if (failed == "remove statics0_n.bak" || failed == "remove statics-clean.journal" ||
            failed == "unlock statics-clean.lock") {
          // The pair is in place; only the backup of the earlier data file (with the journal that
          // vouches for it), the journal, or the lock's file remains, and is reported. The next run
          // removes it.
          const std::string left = failed.substr(failed.find(' ') + 1);
          EXPECT_EQ(run.exitStatus, 0);
          EXPECT_EQ(run.out, expected_.out);
          EXPECT_EQ(run.err,
                    "statics-clean: " + left + ": cannot be removed; the next run removes it\n");
          EXPECT_TRUE(env.has(left));
          expectNextRunSucceeds(&env);
          return;
        }
        if (failed == "syncdir ." && before == "remove statics0_n.bak") {
          // The pair is on disk to stay; the backup is gone, but its removal may not be on disk,
          // so the journal that vouches for it stays, and is the file named.
          EXPECT_EQ(run.exitStatus, 0);
          EXPECT_EQ(run.out, expected_.out);
          EXPECT_EQ(run.err,
                    "statics-clean: statics-clean.journal: cannot be removed; the next run removes "
                    "it\n");
          EXPECT_FALSE(env.has("statics0_n.bak"));
          EXPECT_TRUE(env.has("statics-clean.journal"));
          expectNextRunSucceeds(&env);
          return;
        }
        if (failed == "syncdir ." && before == "rename staidx0_n.mul.tmp staidx0_n.mul") {
          // Too late to undo: the new pair stands, but the run cannot say that it is on disk.
          EXPECT_EQ(run.exitStatus, 1);
          EXPECT_EQ(run.out.find("items deleted!"), std::string::npos);
          EXPECT_EQ(
              run.err,
              "statics-clean: .: cannot sync the folder: Input/output error (injected); the new "
              "pair is in place, but a power cut may undo it\n");
          EXPECT_TRUE(env.get("staidx0_n.mul") == expected_.pair.index);
          EXPECT_TRUE(env.get("statics0_n.mul") == expected_.pair.data);
          EXPECT_EQ(env.has("statics0_n.bak"), earlier());  // for the next recovery to read
          EXPECT_TRUE(env.has("statics-clean.journal"));    // which vouches for it
          EXPECT_FALSE(env.has(kLock));
          expectRecoversToEarlierOrNew(env, expected_.pair, earlier());
          return;
        }
        EXPECT_EQ(run.exitStatus, 1);
        EXPECT_EQ(run.out.find("items deleted!"), std::string::npos);
        // One line, naming the file whose operation failed.
        EXPECT_EQ(run.err.rfind("statics-clean: ", 0), 0u) << run.err;
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
        EXPECT_NE(run.err.find("Input/output error (injected)"), std::string::npos) << run.err;
        expectEarlierPair(env, earlier());
      });
}

TEST_P(FaultWalk, AShortReadAnywhereIsCaughtOrHarmless) {
  int indexReads = 0;
  int dataReads = 0;
  walkOperations(
      inputs(), {faultAt(FaultEnv::Mode::kShortRead), kSmallBuffers},
      [&](const WalkStep& step, MemEnv& env) {
        const std::string op = step.op(step.at);
        if (op == "read staidx0.mul") {
          // The index is read whole: cut short, it ends before its size says.
          ++indexReads;
          EXPECT_EQ(step.run.exitStatus, 1);
          EXPECT_NE(step.run.err.find("staidx0.mul: the file ends at byte"), std::string::npos)
              << step.run.err;
          expectEarlierPair(env, earlier());
          return;
        }
        // The data file is read on from where a short read stopped, so that the output is exact.
        if (op == "read statics0.mul") ++dataReads;
        EXPECT_EQ(step.run.exitStatus, 0) << step.run.err;
        expectNewPair(env, expected_.pair);
      });
  // The walk reached the index, and data reads before, between and after others.
  EXPECT_EQ(indexReads, 1);
  EXPECT_GE(dataReads, 3);
}

TEST_P(FaultWalk, AKilledRunIsUndoneByTheNextOne) {
  // From operation k on, nothing reaches the files: the process died there.
  walkOperations(
      inputs(), {faultAt(FaultEnv::Mode::kCrash), kSmallBuffers},
      [&](const WalkStep&, MemEnv& env) {
        expectRecoversToEarlierOrNew(env, expected_.pair, earlier());
        // A recovery that is itself killed, at any of its operations, is read the same way by the
        // one after. The recovery is what the next run does before it starts its journal.
        const int recovery =
            operationNumber(operationsOf(env, kSmallBuffers), "create statics-clean.journal") - 1;
        ASSERT_GT(recovery, 0);
        SCOPED_TRACE("and then the next run's recovery");
        walkOperations(env, {faultAt(FaultEnv::Mode::kCrash), kSmallBuffers, 1, recovery},
                       [&](const WalkStep&, MemEnv& again) {
                         expectRecoversToEarlierOrNew(again, expected_.pair, earlier());
                       });
        // The next run succeeds and leaves no stray file.
        expectNextRunSucceeds(&env);
      });
}

TEST_P(FaultWalk, AFailureDuringTheCleanupAfterAFailureLeavesAStateTheNextRunUndoes) {
  // Operation k fails; the run then cleans up, and operation j of that fails too: once, or as a
  // killed process would from there on. Found this way: a failed removal of the temporary index
  // followed by the removal of the temporary data file left the index alone, which the next run
  // read as a commit under way, and it moved the earlier data file away.
  // Each walk goes over the operations after k of the run in which k failed.
  int cases = 0;
  for (int k = 1; k <= operations_; ++k) {
    for (FaultEnv::Mode mode : {FaultEnv::Mode::kFailThenCrash, FaultEnv::Mode::kFailTwo}) {
      walkOperations(inputs(), {faultAt(mode, k), kSmallBuffers},
                     [&](const WalkStep&, MemEnv& env) {
                       ++cases;
                       expectRecoversToEarlierOrNew(env, expected_.pair, earlier());
                       expectNextRunSucceeds(&env);
                     });
    }
  }
  EXPECT_GT(cases, 0);
}

// A run that found the disk full: exit status 1, one line naming file, the earlier pair.
void expectFailedOnAFullDisk(const RunResult& run, const MemEnv& env, const std::string& file,
                             bool earlier) {
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.err.rfind("statics-clean: " + file + ": ", 0), 0u) << run.err;
  EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
  EXPECT_NE(run.err.find(": No space left on device"), std::string::npos) << run.err;
  EXPECT_EQ(run.out.find("items deleted!"), std::string::npos);
  expectEarlierPair(env, earlier);
}

TEST_P(FaultWalk, ADiskThatFillsUpFailsTheRunCleanly) {
  // The disk fills up at each operation in turn: the first write from there on fails the run and
  // is named; past the last write, the run succeeds.
  std::set<std::string> named;
  walkOperations(inputs(), {faultAt(FaultEnv::Mode::kDiskFull), kSmallBuffers},
                 [&](const WalkStep& step, MemEnv& env) {
                   auto write = std::find_if(
                       step.log.begin() + (step.at - 1), step.log.end(),
                       [](const std::string& op) { return op.rfind("append ", 0) == 0; });
                   if (write == step.log.end()) {
                     EXPECT_EQ(step.run.exitStatus, 0) << step.run.err;
                     EXPECT_EQ(step.run.out, expected_.out);
                     expectNewPair(env, expected_.pair);
                     return;
                   }
                   const std::string file = write->substr(std::strlen("append "));
                   named.insert(file);
                   expectFailedOnAFullDisk(step.run, env, file, earlier());
                 });
  EXPECT_EQ(named, (std::set<std::string>{"statics-clean.journal", "statics0_n.mul.tmp",
                                          "staidx0_n.mul.tmp"}));

  // In bytes: the journal's first line, the new data file, the new index and the commit record,
  // in that order.
  const uint64_t journal = std::strlen(kJournalHeader);
  const uint64_t total = expected_.written;
  ASSERT_GT(total, journal + expected_.pair.data.size() + expected_.pair.index.size());
  // The disk that holds one buffer of the new data file fills up in its middle.
  ASSERT_GT(expected_.pair.data.size(), 2 * kBufferSize);
  const uint64_t withData = journal + expected_.pair.data.size();
  struct Case {
    uint64_t space;
    const char* file;
  };
  for (const Case& c :
       {Case{0, "statics-clean.journal"}, Case{journal - 1, "statics-clean.journal"},
        Case{journal, "statics0_n.mul.tmp"}, Case{journal + kBufferSize, "statics0_n.mul.tmp"},
        Case{withData, "staidx0_n.mul.tmp"}, Case{total - 1, "statics-clean.journal"}}) {
    MemEnv env = inputs();
    FaultEnv full(&env);
    full.limitSpace(c.space);
    RunResult run = runToolIn(&full, kSmallBuffers);
    SCOPED_TRACE("space " + std::to_string(c.space));
    expectFailedOnAFullDisk(run, env, c.file, earlier());
  }
  MemEnv env = inputs();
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

// A run in env whose streams a test sets up itself (their buffering, say), through the walks'
// small buffers.
ToolContext contextWith(Env* env, const ScratchStream& out, const ScratchStream& err) {
  ToolContext context;
  context.env = env;
  context.out = out.get();
  context.err = err.get();
  context.readBufferSize = kBufferSize;
  context.writeBufferSize = kBufferSize;
  return context;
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
    ASSERT_EQ(runTool(contextWith(&watched, out, err)), 0);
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

TEST(ConsoleAfterAStop, StandardOutputGetsNoByteMoreFromTheStopOn) {
  // A stop can come while standard output cannot be written (a pipe no one reads): from then on
  // any write to it could wait for ever, with the run's lock held, and nothing would cut it short
  // again. The console's stream has a small buffer here, so that nearly every line the run prints
  // makes a write; what its file holds on disk shows every write made. The stop is raised as each
  // operation of the run starts, as a signal handler raises it. On a terminal, the newline that
  // ends a standing progress line before the run's last words is still written when the terminal
  // takes it at once: it cannot wait.
  struct Case {
    bool terminal;
    bool atOnce;  // what canWriteAtOnce says
  };
  for (const Case& c : {Case{false, true}, Case{true, true}, Case{true, false}}) {
    SCOPED_TRACE(std::string(c.terminal ? "terminal" : "redirected") +
                 (c.atOnce ? ", takes a line at once" : ", would wait"));
    MemEnv start = makeInputs(true);
    start.terminal = c.terminal;
    start.writeAtOnce = c.atOnce;
    const ScratchStream* out = nullptr;  // the console stream of the run under way
    std::string written;                 // what its file held on disk when the stop came
    Walk walk{stopAt(), kSmallBuffers};
    walk.at.act = [&](MemEnv&, const std::string&) { written = readFile(out->path()); };
    walk.run = [&](Env* env, const RunOptions& options) {
      char buffer[16];  // outlives the stream, which is closed first
      ScratchStream stream;
      ScratchStream err;
      std::setvbuf(stream.get(), buffer, _IOFBF, sizeof buffer);
      out = &stream;
      ToolContext context = contextWith(env, stream, err);
      context.interrupted = options.interrupted;
      RunResult run;
      run.exitStatus = runTool(context);
      run.out = readFile(stream.path());  // every write made; what the stream still holds is not
      run.err = err.contents();
      out = nullptr;
      return run;
    };
    int stops = 0;
    bool committed = false;
    walkOperations(start, walk, [&](const WalkStep& step, MemEnv&) {
      ASSERT_TRUE(step.reached());  // the stop was raised
      ++stops;
      const int status = step.run.exitStatus;
      const bool lineOpen = !written.empty() && written.back() != '\n';
      const bool newline = c.terminal && c.atOnce && status == 1 && lineOpen;
      EXPECT_EQ(step.run.out, written + (newline ? "\n" : ""));
      if (status == 0) committed = true;
      EXPECT_EQ(status, committed ? 0 : 1) << step.run.err;
    });
    EXPECT_GT(stops, 10);
    EXPECT_TRUE(committed);
  }
}

INSTANTIATE_TEST_SUITE_P(EarlierPair, FaultWalk, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "Present" : "Absent";
                         });

}  // namespace
}  // namespace statics_clean
