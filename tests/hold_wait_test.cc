// What a run does while another program holds one of its files, as a virus scanner or a sync
// client does on Windows the moment a file is written: it waits a while, and tells the user once
// the wait is long; a hold that outlasts the wait ends the run with the earlier pair whole, or
// with a last line that says where the pair is, and the next run puts everything right. The
// folder is in memory, and so is its clock: the run's sleeps move it on at once, and a hold ends
// at a time on it.

#include <gtest/gtest.h>

#include <csignal>
#include <set>
#include <string>
#include <vector>

#include "commit/folder_state.h"
#include "commit/hold_wait.h"
#include "commit/outcomes.h"
#include "diagnostics.h"
#include "support/collecting_reporter.h"
#include "support/fault_env.h"
#include "support/fixtures.h"
#include "support/folder_states.h"
#include "support/mem_env.h"
#include "support/tool_run.h"

namespace statics_clean {
namespace {

constexpr uint64_t kSecond = 1000000;

std::string waitingLine(const std::string& name) {
  return diagnosticLine(name, waitingForAnotherProgram(HoldWait().boundMicros));
}

// A run on env in which another program takes hold of held just before the operation heldAt (as
// FaultEnv logs it), for holdMicros on env's clock, or for good with 0.
RunResult runHeld(MemEnv* env, const std::string& heldAt, const std::string& held,
                  uint64_t holdMicros) {
  FaultEnv watched(env);
  bool taken = false;
  watched.watch([&](const std::string& op) {
    if (taken || op != heldAt) return;
    taken = true;
    env->inUse.insert(held);
    if (holdMicros > 0) env->heldUntil[held] = env->nowMicros() + holdMicros;
  });
  RunResult run = runToolIn(&watched);
  EXPECT_TRUE(taken) << "no " << heldAt;
  return run;
}

// Leaves in env what a run killed just before the operation at leaves.
void killAt(MemEnv* env, const std::string& at) {
  FaultEnv killed(env);
  bool reached = false;
  killed.watch([&](const std::string& op) {
    if (!reached && op == at) {
      reached = true;
      killed.inject(FaultEnv::Mode::kCrash, killed.operations());
    }
  });
  runToolIn(&killed);
  ASSERT_TRUE(reached) << at;
  ASSERT_TRUE(env->removeFile("statics-clean.lock").ok());  // as a killed process lets it go
}

TEST(HoldWait, ABriefHoldIsWaitedOutAndALongerOneSaidOnceTheWaitPassesASecond) {
  struct Case {
    uint64_t hold;
    bool said;
  };
  for (const Case& c : {Case{10000, false}, Case{300000, false}, Case{999000, false},
                        Case{2 * kSecond, true}, Case{4900000, true}}) {
    SCOPED_TRACE(std::to_string(c.hold) + " us");
    MemEnv env = smallInputs(true);
    const RunResult run =
        runHeld(&env, "rename statics0_n.mul.tmp statics0_n.mul", "statics0_n.mul.tmp", c.hold);
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.err, c.said ? waitingLine("statics0_n.mul.tmp") : "");
    EXPECT_EQ(stateOf(env), PairState::kClean);
    EXPECT_EQ(env.names(), kInputAndOutputNames);
    EXPECT_NE(env.get("statics0_n.mul"), "earlier data");
    // Tried again soon after the hold ends: within the longest pause.
    EXPECT_GE(env.nowMicros(), c.hold);
    EXPECT_LT(env.nowMicros(), c.hold + kLongestPauseMicros);
  }
}

TEST(HoldWait, OnlyAHoldOnOneOfTheToolsOwnFilesIsWaitedFor) {
  MemEnv env = smallInputs(true);
  env.put("statics0_n.mul.tmp", "x");
  env.put("notes.txt", "x");
  CollectingReporter reporter;
  HoldWaitingEnv waiting(&env, kNames, HoldWait(), &reporter, nullptr);

  // A file of somebody else's (here the list, and a name that is not the tool's), and a failure
  // for any other cause, fail at once.
  env.inUse = {"todelete.txt", "notes.txt"};
  EXPECT_EQ(waiting.removeFile("todelete.txt").cause(), Status::Cause::kHeldByAnotherProgram);
  EXPECT_EQ(waiting.renameReplacing("notes.txt", "notes.bak").cause(),
            Status::Cause::kHeldByAnotherProgram);
  env.inUse.clear();
  env.readOnly = {"statics0_n.mul.tmp"};
  EXPECT_EQ(waiting.removeFile("statics0_n.mul.tmp").cause(), Status::Cause::kNoPermission);
  EXPECT_EQ(env.nowMicros(), 0u);
  env.readOnly.clear();

  // One of the tool's own is waited for, up to the bound, in pauses that grow, and then fails as
  // it did; the user is told once.
  env.inUse = {"statics0_n.mul.tmp"};
  Status s = waiting.removeFile("statics0_n.mul.tmp");
  EXPECT_EQ(s.cause(), Status::Cause::kHeldByAnotherProgram);
  EXPECT_EQ(s.file(), "statics0_n.mul.tmp");
  EXPECT_EQ(env.nowMicros(), HoldWait().boundMicros);
  EXPECT_EQ(reporter.warnings,
            std::vector<std::string>{"statics0_n.mul.tmp: " +
                                     waitingForAnotherProgram(HoldWait().boundMicros)});
  // Not again in the same run: the next operation on it fails at once.
  EXPECT_EQ(waiting.renameReplacing("statics0_n.mul.tmp", "statics0_n.mul").cause(),
            Status::Cause::kHeldByAnotherProgram);
  EXPECT_EQ(env.nowMicros(), HoldWait().boundMicros);
  EXPECT_EQ(reporter.warnings.size(), 1u);
}

TEST(HoldWait, TheWaitIsPacedAndBounded) {
  // A run's wait neither spins nor sleeps past its bound: the operation is tried again after
  // pauses that double from the first to the longest, and a last time at the bound.
  MemEnv env = smallInputs(true);
  env.put("statics0_n.bak", "x");
  env.inUse = {"statics0_n.bak"};
  FaultEnv counted(&env);
  CollectingReporter reporter;
  HoldWait wait;
  wait.boundMicros = 3 * kSecond;
  HoldWaitingEnv waiting(&counted, kNames, wait, &reporter, nullptr);
  EXPECT_FALSE(waiting.removeFile("statics0_n.bak").ok());
  EXPECT_EQ(env.nowMicros(), wait.boundMicros);
  // A first try, then one after each pause: 10, 20, 40, 80 and 160 ms, ten of 250 ms, and the
  // last cut short at the bound.
  EXPECT_EQ(counted.operations(), 17);
}

// Where a run meets the hold: in its own commit, or in the recovery from a run killed just before
// the operation kill; just before heldAt, on held.
struct Case {
  bool earlier;
  const char* kill;
  const char* heldAt;
  const char* held;
  std::string err;  // what the run says once the wait has run out, after the line that it waits
  // The names the run leaves beside the inputs.
  std::set<std::string> left;
};

const std::set<std::string> kPair = {"staidx0_n.mul", "statics0_n.mul"};

std::set<std::string> with(std::set<std::string> names, const std::set<std::string>& more) {
  names.insert(more.begin(), more.end());
  return names;
}

TEST(HoldWait, AHoldThatOutlastsTheWaitLeavesTheEarlierPairWholeOrSaysWhereItIs) {
  const std::string inUse = ": File is in use by another program; ";
  const std::string journal = "statics-clean.journal";
  const Case cases[] = {
      // The commit: the earlier data file, held after the run found it free; the earlier pair is
      // put back whole, and what the run left is said.
      {true, nullptr, "rename statics0_n.mul statics0_n.bak", "statics0_n.mul",
       "statics-clean: statics0_n.mul" + inUse + "no new pair was written\n", kPair},
      {true, nullptr, "rename statics0_n.mul.tmp statics0_n.mul", "statics0_n.mul.tmp",
       "statics-clean: statics0_n.mul.tmp" + inUse +
           "no new pair was written; the next run removes the files ending in .tmp and " + journal +
           "\n",
       with(kPair, {"statics0_n.mul.tmp", journal})},
      {false,
       nullptr,
       "rename statics0_n.mul.tmp statics0_n.mul",
       "statics0_n.mul.tmp",
       "statics-clean: statics0_n.mul.tmp" + inUse +
           "no new pair was written; the next run removes the files ending in .tmp and " + journal +
           "\n",
       {"statics0_n.mul.tmp", journal}},
      {true, nullptr, "rename staidx0_n.mul.tmp staidx0_n.mul", "staidx0_n.mul.tmp",
       "statics-clean: staidx0_n.mul.tmp" + inUse +
           "no new pair was written; the next run removes the files ending in .tmp and " + journal +
           "\n",
       with(kPair, {"staidx0_n.mul.tmp", journal})},
      {true, nullptr, "rename staidx0_n.mul.tmp staidx0_n.mul", "staidx0_n.mul",
       "statics-clean: staidx0_n.mul" + inUse + "no new pair was written\n", kPair},
      // Once the new pair stands, the run has succeeded: what it could not remove is said, and
      // the next run removes it (exit 0, below).
      {true, nullptr, "remove statics0_n.bak", "statics0_n.bak",
       "statics-clean: statics0_n.bak: cannot be removed; the next run removes it\n",
       with(kPair, {"statics0_n.bak", journal})},
      {true, nullptr, "remove statics-clean.journal", "statics-clean.journal",
       "statics-clean: statics-clean.journal: cannot be removed; the next run removes it\n",
       with(kPair, {journal})},
      // The recovery: the earlier data file is put back before any temporary is removed, also
      // where the temporary is held from the start.
      {true,
       "rename statics0_n.mul.tmp statics0_n.mul",
       "rename statics0_n.bak statics0_n.mul",
       "statics0_n.bak",
       "statics-clean: statics0_n.bak" + inUse +
           "staidx0_n.mul stands without its data file, which is kept as statics0_n.bak; the "
           "next run puts it back\n",
       {"staidx0_n.mul", "statics0_n.bak", "staidx0_n.mul.tmp", "statics0_n.mul.tmp", journal}},
      {true, "create staidx0_n.mul.tmp", "lock statics-clean.lock", "statics0_n.mul.tmp",
       "statics-clean: statics0_n.mul.tmp" + inUse +
           "no new pair was written; the next run removes the files ending in .tmp and " + journal +
           "\n",
       with(kPair, {"statics0_n.mul.tmp", journal})},
      {true, "rename statics0_n.mul.tmp statics0_n.mul", "lock statics-clean.lock",
       "statics0_n.mul.tmp",
       "statics-clean: statics0_n.mul.tmp" + inUse +
           "no new pair was written; the next run removes the files ending in .tmp and " + journal +
           "\n",
       with(kPair, {"statics0_n.mul.tmp", journal})},
      {true, "rename statics0_n.mul.tmp statics0_n.mul", "remove statics0_n.mul.tmp",
       "statics0_n.mul.tmp",
       "statics-clean: statics0_n.mul.tmp" + inUse +
           "no new pair was written; the next run removes the files ending in .tmp and " + journal +
           "\n",
       with(kPair, {"statics0_n.mul.tmp", journal})},
      {true, "rename staidx0_n.mul.tmp staidx0_n.mul", "rename statics0_n.bak statics0_n.mul",
       "statics0_n.mul",
       "statics-clean: statics0_n.mul" + inUse +
           "statics0_n.mul is the new data file, beside the earlier staidx0_n.mul; the next run "
           "puts the earlier one back from statics0_n.bak\n",
       with(kPair, {"statics0_n.bak", "staidx0_n.mul.tmp", journal})},
      {true, "rename staidx0_n.mul.tmp staidx0_n.mul", "remove staidx0_n.mul.tmp",
       "staidx0_n.mul.tmp",
       "statics-clean: staidx0_n.mul.tmp" + inUse +
           "no new pair was written; the next run removes the files ending in .tmp and " + journal +
           "\n",
       with(kPair, {"staidx0_n.mul.tmp", journal})},
      {false,
       "rename staidx0_n.mul.tmp staidx0_n.mul",
       "remove statics0_n.mul",
       "statics0_n.mul",
       "statics-clean: statics0_n.mul" + inUse +
           "statics0_n.mul is a new data file without its index; the next run removes it\n",
       {"statics0_n.mul", "staidx0_n.mul.tmp", journal}},
      {true, "rename staidx0_n.mul.tmp staidx0_n.mul", "remove statics-clean.journal",
       "statics-clean.journal",
       "statics-clean: statics-clean.journal" + inUse +
           "no new pair was written; the next run removes " + journal + "\n",
       with(kPair, {journal})},
      {true, "remove statics0_n.bak", "remove statics0_n.bak", "statics0_n.bak",
       "statics-clean: statics0_n.bak" + inUse + "the new pair is in place\n",
       with(kPair, {"statics0_n.bak", journal})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kill ? "after a kill before " + std::string(c.kill) : "commit") +
                 ", held before " + c.heldAt + ": " + c.held +
                 (c.earlier ? ", with an earlier pair" : ""));
    MemEnv env = smallInputs(c.earlier);
    if (c.kill != nullptr) killAt(&env, c.kill);
    const RunResult run = runHeld(&env, c.heldAt, c.held, 0);
    // Before the new pair stands, the run fails; after, it has succeeded.
    const bool succeeded = c.kill == nullptr && std::string(c.heldAt).rfind("remove", 0) == 0;
    EXPECT_EQ(run.exitStatus, succeeded ? 0 : 1);
    EXPECT_EQ(run.err, waitingLine(c.held) + c.err);
    EXPECT_EQ(run.out.find("items deleted!") != std::string::npos, succeeded);
    // One wait, however many operations met the hold.
    EXPECT_EQ(env.nowMicros(), HoldWait().boundMicros);
    std::set<std::string> names = kInputNames;
    names.insert(c.left.begin(), c.left.end());
    EXPECT_EQ(env.names(), names);
    // The earlier pair is whole, or its data file waits as the backup.
    if (c.earlier && !succeeded) {
      if (env.has("statics0_n.bak")) {
        EXPECT_EQ(env.get("statics0_n.bak"), "earlier data");
      } else {
        EXPECT_EQ(env.get("statics0_n.mul"), "earlier data");
        EXPECT_EQ(env.get("staidx0_n.mul"), "earlier index");
      }
    }
    // Let go: the next run puts everything right, and writes the new pair.
    env.inUse.clear();
    const RunResult next = runToolIn(&env);
    EXPECT_EQ(next.exitStatus, 0) << next.err;
    EXPECT_EQ(next.err, "");
    EXPECT_EQ(env.names(), kInputAndOutputNames);
    EXPECT_EQ(stateOf(env), PairState::kClean);
  }
}

// ---- A stop during a wait ----

// An Env whose clock, which only sleeps move on, sets the run's stop request once it passes at:
// the user presses Ctrl-C, or closes the console window, that long into the run.
class StopAt : public EnvWrapper {
 public:
  StopAt(Env* target, uint64_t at, volatile std::sig_atomic_t* stop)
      : EnvWrapper(target), at_(at), stop_(stop) {}
  void sleepForMicroseconds(uint64_t micros) override {
    target()->sleepForMicroseconds(micros);
    if (target()->nowMicros() >= at_) *stop_ = 1;
  }

 private:
  uint64_t at_;
  volatile std::sig_atomic_t* stop_;
};

TEST(HoldWait, AStopEndsAWaitAtOnceWithTheWordsAndTheStateOfAnyStop) {
  // Each wait a run can be in: for an earlier output held as the run starts, in the commit, once
  // the new pair stands, and in the recovery from a killed run. The stop comes 1.5 s into it.
  constexpr uint64_t kStopAt = 1500000;
  // The stop's words, about the file the run waited for.
  auto interrupted = [](const std::string& held) {
    return "statics-clean: " + held + ": interrupted; no new pair was written";
  };
  const std::string leftover =
      "; the next run removes the files ending in .tmp and statics-clean.journal";
  struct Case {
    const char* kill;    // a run killed before this operation first, or null
    const char* heldAt;  // the hold is taken before this operation, or from the start with null
    const char* held;
    int exitStatus;
    std::string err;  // after the line that says the run waits
  };
  const Case cases[] = {
      {nullptr, nullptr, "statics0_n.mul", 1, interrupted("statics0_n.mul") + "\n"},
      {nullptr, nullptr, "staidx0_n.mul", 1, interrupted("staidx0_n.mul") + "\n"},
      {nullptr, "rename statics0_n.mul statics0_n.bak", "statics0_n.mul", 1,
       interrupted("statics0_n.mul") + "\n"},
      {nullptr, "rename statics0_n.mul.tmp statics0_n.mul", "statics0_n.mul.tmp", 1,
       interrupted("statics0_n.mul.tmp") + leftover + "\n"},
      {nullptr, "rename staidx0_n.mul.tmp staidx0_n.mul", "staidx0_n.mul", 1,
       interrupted("staidx0_n.mul") + "\n"},
      {nullptr, "remove statics0_n.bak", "statics0_n.bak", 0,
       "statics-clean: statics0_n.bak: cannot be removed; the next run removes it\n"
       "statics-clean: interrupted after the new pair was committed; the new pair is in place (2 "
       "items deleted)\n"},
      {"rename statics0_n.mul.tmp statics0_n.mul", "remove statics0_n.mul.tmp",
       "statics0_n.mul.tmp", 1, interrupted("statics0_n.mul.tmp") + leftover + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kill ? "after a kill before " + std::string(c.kill) + ", " : "") +
                 "held before " + (c.heldAt ? c.heldAt : "the run") + ": " + c.held);
    MemEnv env = smallInputs(true);
    if (c.kill != nullptr) killAt(&env, c.kill);
    if (c.heldAt == nullptr) env.inUse.insert(c.held);
    FaultEnv watched(&env);
    bool taken = c.heldAt == nullptr;
    watched.watch([&](const std::string& op) {
      if (taken || op != c.heldAt) return;
      taken = true;
      env.inUse.insert(c.held);
    });
    volatile std::sig_atomic_t stop = 0;
    StopAt stopping(&watched, kStopAt, &stop);
    RunOptions options;
    options.interrupted = &stop;
    const RunResult run = runToolIn(&stopping, options);
    EXPECT_TRUE(taken);
    EXPECT_EQ(run.exitStatus, c.exitStatus);
    EXPECT_EQ(run.err, waitingLine(c.held) + c.err);
    EXPECT_EQ(run.out.find("items deleted!"), std::string::npos);
    // At once: no later than the stop request is looked at, and nothing waited for after it.
    EXPECT_GE(env.nowMicros(), kStopAt);
    EXPECT_LE(env.nowMicros(), kStopAt + kStopLookMicros);
    // The earlier pair is whole, as after any stop before the commit; the new pair after one
    // that came too late.
    if (c.exitStatus != 0) {
      EXPECT_EQ(env.get("statics0_n.mul"), "earlier data");
      EXPECT_EQ(env.get("staidx0_n.mul"), "earlier index");
    } else {
      EXPECT_NE(env.get("statics0_n.mul"), "earlier data");
    }
    // Let go: the next run puts everything right.
    env.inUse.clear();
    const RunResult next = runToolIn(&env);
    EXPECT_EQ(next.exitStatus, 0) << next.err;
    EXPECT_EQ(next.err, "");
    EXPECT_EQ(env.names(), kInputAndOutputNames);
  }
}

// ---- Holds that a look at a file does not show, or that come as the run starts ----

TEST(HoldWait, AnEarlierOutputHeldAsTheRunStartsIsWaitedForAsTheCommitWaits) {
  // A scanner or a sync client that looks at the last result a moment after the run before,
  // without sharing delete access: the run waits, as it waits for its own files, and says so
  // once the wait passes a second.
  for (const char* held : {"statics0_n.mul", "staidx0_n.mul"}) {
    for (const uint64_t hold : {uint64_t{500000}, uint64_t{1500000}}) {
      SCOPED_TRACE(std::string(held) + " held for " + std::to_string(hold) + " us");
      MemEnv env = smallInputs(true);
      env.inUse.insert(held);
      env.heldUntil[held] = hold;
      const RunResult run = runToolIn(&env);
      EXPECT_EQ(run.exitStatus, 0) << run.err;
      EXPECT_EQ(run.err, hold > HoldWait().noticeAfterMicros ? waitingLine(held) : "");
      EXPECT_NE(run.out.find("2 items deleted!"), std::string::npos);
      EXPECT_EQ(env.names(), kInputAndOutputNames);
      EXPECT_GE(env.nowMicros(), hold);
      EXPECT_LT(env.nowMicros(), hold + kLongestPauseMicros);
    }
  }
}

TEST(HoldWait, AnEarlierOutputMappedIntoMemoryIsAHoldNotAPermission) {
  // A viewer that maps the last result into memory holds no handle on it: the run finds out only
  // as the index cannot be replaced, or the data file, moved aside, removed. (The Windows Env
  // names that failure as held: env_test.cc.)
  struct Case {
    const char* mapped;
    const char* waitedFor;  // the name it has when the run meets the hold
    uint64_t hold;          // 0: past the wait
    int exitStatus;
    std::string lastLine;
  };
  const Case cases[] = {
      {"staidx0_n.mul", "staidx0_n.mul", 2000000, 0, ""},
      {"statics0_n.mul", "statics0_n.bak", 2000000, 0, ""},
      {"staidx0_n.mul", "staidx0_n.mul", 0, 1,
       "statics-clean: staidx0_n.mul: File is in use by another program; no new pair was "
       "written\n"},
      // The new pair stands before the run meets it.
      {"statics0_n.mul", "statics0_n.bak", 0, 0,
       "statics-clean: statics0_n.bak: cannot be removed; the next run removes it\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mapped) + (c.hold ? " mapped for 2 s" : " mapped past the wait"));
    MemEnv env = smallInputs(true);
    env.mapped.insert(c.mapped);
    if (c.hold > 0) env.heldUntil[c.mapped] = c.hold;
    const RunResult run = runToolIn(&env);
    EXPECT_EQ(run.exitStatus, c.exitStatus);
    EXPECT_EQ(run.err, waitingLine(c.waitedFor) + c.lastLine);
    EXPECT_EQ(run.out.find("items deleted!") != std::string::npos, c.exitStatus == 0);
    if (c.exitStatus != 0) {
      EXPECT_EQ(env.get("statics0_n.mul"), "earlier data");
      EXPECT_EQ(env.get("staidx0_n.mul"), "earlier index");
    }
    env.mapped.clear();
    const RunResult next = runToolIn(&env);
    EXPECT_EQ(next.exitStatus, 0) << next.err;
    EXPECT_EQ(next.err, "");
    EXPECT_EQ(env.names(), kInputAndOutputNames);
  }
}

TEST(HeldInputs, TheListIsReadWhileItsEditorHoldsItForWritingAndAMapFileIsNot) {
  // The list is read through at the start; a map file over the whole pass, where a writer could
  // give the pass a mix of two states of it: a map file that another program has open for
  // writing fails the run at once, as any input it cannot open does.
  {
    MemEnv env = smallInputs(true);
    env.heldForWriting.insert("todelete.txt");
    const RunResult run = runToolIn(&env);
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_NE(run.out.find("2 items deleted!"), std::string::npos);
  }
  for (const char* map : {"staidx0.mul", "statics0.mul"}) {
    SCOPED_TRACE(map);
    MemEnv env = smallInputs(true);
    env.heldForWriting.insert(map);
    const std::string before = snapshot(env);
    const RunResult run = runToolIn(&env);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.err, diagnosticLine(map,
                                      "File is in use by another program; no new pair was "
                                      "written"));
    EXPECT_EQ(env.nowMicros(), 0u);
    EXPECT_EQ(snapshot(env), before);
  }
}

}  // namespace
}  // namespace statics_clean
