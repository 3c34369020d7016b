// The run lock: one run at a time writes a folder's pair, a run that finds the lock held touches
// nothing, and a lock left by a dead run stops no one. (The platform's own lock: env_test.cc.)

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commit/pair_journal.h"
#include "commit/run_lock.h"
#include "support/fault_env.h"
#include "support/fixtures.h"
#include "support/mem_env.h"
#include "support/operation_walk.h"
#include "support/pair_builder.h"
#include "support/tool_run.h"
#include "util/env.h"

namespace statics_clean {
namespace {

MemEnv folderWithAPair() {
  MemEnv env;
  env.put("todelete.txt", "1\nnot an id\n");
  env.put("staidx0.mul", indexBytes({{0, 14, 0}, {-1, 0, 0}}));
  env.put("statics0.mul", recordBytes(1, 1) + recordBytes(2, 2));
  putEarlierPair(&env);
  return env;
}

TEST(RunLock, ARunThatFindsTheLockHeldTouchesNothing) {
  MemEnv env = folderWithAPair();
  // Another run is in the middle of writing: its lock is held and its temporaries, which look
  // just like a dead run's leftovers, are there.
  std::unique_ptr<FileLock> other;
  ASSERT_TRUE(env.lockFile("statics-clean.lock", mayTakeOverLockFile, &other).ok());
  env.put("statics0_n.mul.tmp", "another run's data");
  env.put("staidx0_n.mul.tmp", "another run's index");
  const std::string before = snapshot(env);

  FaultEnv watched(&env);
  RunResult run = runToolIn(&watched);
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, kLockMessage);  // one line: not even the list's warnings
  EXPECT_EQ(watched.log(), std::vector<std::string>{"lock statics-clean.lock"});
  EXPECT_EQ(snapshot(env), before);
  EXPECT_TRUE(env.locked("statics-clean.lock"));

  // Once the other run is done, a run goes through.
  ASSERT_TRUE(env.unlockFile(std::move(other)).ok());
  ASSERT_TRUE(env.removeFile("statics0_n.mul.tmp").ok());
  ASSERT_TRUE(env.removeFile("staidx0_n.mul.tmp").ok());
  run = runToolIn(&env);
  EXPECT_EQ(run.exitStatus, 0) << run.err;
}

TEST(RunLock, ASecondRunAtEveryOperationOfTheFirstTouchesNothing) {
  // The second run, with a list of its own, starts just before operation k of the first, and
  // ends before k is carried out.
  struct SecondRun {
    RunResult run;
    std::string before;  // the folder as the second run found it
    std::string after;   // and as it left it
  };
  SecondRun second;
  const auto startSecondRun = [&](MemEnv& folder, const std::string&) {
    const std::string firstList = folder.get("todelete.txt");
    folder.put("todelete.txt", "2\n");
    second.before = snapshot(folder);
    second.run = runToolIn(&folder);
    second.after = snapshot(folder);
    folder.put("todelete.txt", firstList);
  };
  walkOperations(folderWithAPair(), {actAt(startSecondRun)},
                 [&](const WalkStep& step, MemEnv& env) {
                   ASSERT_TRUE(step.reached());
                   EXPECT_EQ(step.run.exitStatus, 0) << step.run.err;
                   if (step.at == 1) {
                     // Before the first run took the lock: the second goes through, and the first
                     // after it.
                     EXPECT_EQ(second.run.exitStatus, 0) << second.run.err;
                   } else {
                     EXPECT_EQ(second.run.exitStatus, 1);
                     EXPECT_EQ(second.run.out, "");
                     EXPECT_EQ(second.run.err, kLockMessage);
                     EXPECT_EQ(second.after, second.before);
                   }
                   // The pair of the run that succeeded last, and nothing else.
                   ReferenceResult expected =
                       referenceClean(env.get("staidx0.mul"), env.get("statics0.mul"), {1});
                   EXPECT_EQ(env.get("staidx0_n.mul"), expected.index);
                   EXPECT_EQ(env.get("statics0_n.mul"), expected.data);
                   EXPECT_EQ(env.names(), kInputAndOutputNames);
                   second = SecondRun();
                 });
}

TEST(RunLock, IsHeldForTheRunAndItsFileRemovedAfterwards) {
  MemEnv env = folderWithAPair();
  FaultEnv watched(&env);
  std::vector<std::string> heldDuring;
  watched.watch([&](const std::string& op) {
    if (env.locked("statics-clean.lock")) heldDuring.push_back(op);
  });
  RunResult run = runToolIn(&watched);
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  // Taken first, released last: everything the run does in the folder happens under it.
  ASSERT_GE(watched.log().size(), 3u);
  EXPECT_EQ(watched.log().front(), "lock statics-clean.lock");
  EXPECT_EQ(watched.log().back(), "unlock statics-clean.lock");
  EXPECT_EQ(heldDuring.size(), watched.log().size() - 1);
  EXPECT_FALSE(env.locked("statics-clean.lock"));
  EXPECT_FALSE(env.has("statics-clean.lock"));
}

TEST(RunLock, ALockFileLeftByADeadRunIsTakenOverAndRemoved) {
  MemEnv env = folderWithAPair();
  env.put("statics-clean.lock", "");
  env.put("statics-clean.journal", kJournalHeader);
  env.put("statics0_n.mul.tmp", "a dead run's data");
  RunResult run = runToolIn(&env);
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(env.names(), kInputAndOutputNames);
}

}  // namespace
}  // namespace statics_clean
