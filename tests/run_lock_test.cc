// The run lock: one run at a time writes a folder's pair, a run that finds the lock held touches
// nothing, and a lock left by a dead run stops no one. (The platform's own lock: env_test.cc.)

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commit/pair_journal.h"
#include "support/fault_env.h"
#include "support/fixtures.h"
#include "support/mem_env.h"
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
  ASSERT_TRUE(env.lockFile("statics-clean.lock", &other).ok());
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
  // The second run, with a list of its own, starts just before operation k of the first.
  int operations = 0;
  {
    MemEnv env = folderWithAPair();
    FaultEnv counting(&env);
    ASSERT_EQ(runToolIn(&counting).exitStatus, 0);
    operations = counting.operations();
  }
  for (int k = 1; k <= operations; ++k) {
    SCOPED_TRACE("second run before operation " + std::to_string(k) + " of the first");
    MemEnv env = folderWithAPair();
    const std::string firstList = env.get("todelete.txt");
    FaultEnv first(&env);
    int seen = 0;
    RunResult second;
    std::string before, after;
    first.watch([&](const std::string&) {
      if (++seen != k) return;
      env.put("todelete.txt", "2\n");
      before = snapshot(env);
      second = runToolIn(&env);
      after = snapshot(env);
      env.put("todelete.txt", firstList);
    });
    RunResult run = runToolIn(&first);
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    if (k == 1) {
      // Before the first run took the lock: the second goes through, and the first after it.
      EXPECT_EQ(second.exitStatus, 0) << second.err;
    } else {
      EXPECT_EQ(second.exitStatus, 1);
      EXPECT_EQ(second.out, "");
      EXPECT_EQ(second.err, kLockMessage);
      EXPECT_EQ(after, before);
    }
    // The pair of the run that succeeded last, and nothing else.
    ReferenceResult expected = referenceClean(env.get("staidx0.mul"), env.get("statics0.mul"), {1});
    EXPECT_EQ(env.get("staidx0_n.mul"), expected.index);
    EXPECT_EQ(env.get("statics0_n.mul"), expected.data);
    EXPECT_EQ(env.names(), kInputAndOutputNames);
  }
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
