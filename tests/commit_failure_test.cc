// A disk that fails in the middle of a commit, as a disk turned read-only by an error, or one that
// fails every write from some point on: the commit's undo then fails too, and the run's last line
// says where the pair is and what the next run does, which it then does once the disk works.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "commit/folder_state.h"
#include "support/fault_env.h"
#include "support/fixtures.h"
#include "support/folder_states.h"
#include "support/mem_env.h"
#include "support/operation_walk.h"
#include "support/tool_run.h"

namespace statics_clean {
namespace {

TEST(CommitFailure, AnUndoThatFailsTooSaysLastWhereThePairIsAndTheNextRunPutsItRight) {
  const std::string lockLeft =
      "statics-clean: statics-clean.lock: cannot be removed; the next run "
      "removes it\n";
  struct Case {
    const char* what;
    bool earlier;
    const char* trigger;  // the first operation that fails
    int occurrence;       // of the trigger in the run, from 1
    const char* reason;
    Status::Cause cause;
    std::string err;  // all the run says
    std::vector<std::string> leftNames;
  };
  const Case cases[] = {
      {"a read-only disk, from the new data file's rename on",
       true,
       "rename statics0_n.mul.tmp statics0_n.mul",
       1,
       "Read-only file system",
       Status::Cause::kNoPermission,
       "statics-clean: statics0_n.mul: Read-only file system\n" + lockLeft +
           "statics-clean: statics0_n.bak: Read-only file system; staidx0_n.mul stands without "
           "its data file, which is kept as statics0_n.bak; the next run puts it back\n",
       {"staidx0_n.mul", "staidx0_n.mul.tmp", "statics-clean.journal", "statics-clean.lock",
        "statics0_n.bak", "statics0_n.mul.tmp"}},
      {"a failing disk, from the new index's rename on",
       true,
       "rename staidx0_n.mul.tmp staidx0_n.mul",
       1,
       "Input/output error",
       Status::Cause::kDeviceError,
       "statics-clean: staidx0_n.mul: Input/output error\n" + lockLeft +
           "statics-clean: statics0_n.bak: Input/output error; statics0_n.mul is the new data "
           "file, beside the earlier staidx0_n.mul; the next run puts the earlier one back from "
           "statics0_n.bak\n",
       {"staidx0_n.mul", "staidx0_n.mul.tmp", "statics-clean.journal", "statics-clean.lock",
        "statics0_n.bak", "statics0_n.mul"}},
      {"a failing disk, from the new index's rename on, without an earlier pair",
       false,
       "rename staidx0_n.mul.tmp staidx0_n.mul",
       1,
       "Input/output error",
       Status::Cause::kDeviceError,
       "statics-clean: staidx0_n.mul: Input/output error\n" + lockLeft +
           "statics-clean: statics0_n.mul: Input/output error; statics0_n.mul is a new data file "
           "without its index; the next run removes it\n",
       {"staidx0_n.mul.tmp", "statics-clean.journal", "statics-clean.lock", "statics0_n.mul"}},
      {"a read-only disk, from the folder's sync after the new data file's rename on",
       true,
       "syncdir .",
       4,
       "Read-only file system",
       Status::Cause::kNoPermission,
       "statics-clean: .: cannot sync the folder: Read-only file system\n" + lockLeft +
           "statics-clean: statics0_n.bak: Read-only file system; statics0_n.mul is the new data "
           "file, beside the earlier staidx0_n.mul; the next run puts the earlier one back from "
           "statics0_n.bak\n",
       {"staidx0_n.mul", "staidx0_n.mul.tmp", "statics-clean.journal", "statics-clean.lock",
        "statics0_n.bak", "statics0_n.mul"}},
      {"a read-only disk, from the earlier data file's move on",
       true,
       "rename statics0_n.mul statics0_n.bak",
       1,
       "Read-only file system",
       Status::Cause::kNoPermission,
       "statics-clean: statics0_n.mul: Read-only file system\n" + lockLeft +
           "statics-clean: staidx0_n.mul.tmp: Read-only file system; no new pair was written; "
           "the next run removes the files ending in .tmp and statics-clean.journal\n",
       {"staidx0_n.mul", "staidx0_n.mul.tmp", "statics-clean.journal", "statics-clean.lock",
        "statics0_n.mul", "statics0_n.mul.tmp"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // From the trigger on, the disk fails every change with the reason, as a disk turned
    // read-only (EROFS) or failing (EIO) fails it; it can still be looked at and read.
    const int k = operationNumber(operationsOf(smallInputs(c.earlier)), c.trigger, c.occurrence);
    ASSERT_GT(k, 0);
    MemEnv disk = smallInputs(c.earlier);
    RunResult run;
    {
      FaultEnv failing(&disk);
      failing.failWith(c.reason, c.cause);
      failing.inject(FaultEnv::Mode::kDiskFailsFrom, k);
      run = runToolIn(&failing);
    }
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.out.find("items deleted!"), std::string::npos);
    EXPECT_EQ(run.err, c.err);
    std::set<std::string> left = c.earlier ? kInputAndOutputNames : kInputNames;
    left.erase("staidx0_n.mul");
    left.erase("statics0_n.mul");
    left.insert(c.leftNames.begin(), c.leftNames.end());
    EXPECT_EQ(disk.names(), left);
    if (disk.has("statics0_n.bak")) {
      EXPECT_EQ(disk.get("statics0_n.bak"), "earlier data");
    }
    // The disk works again: the next run puts the earlier pair back first, then writes its own.
    MemEnv recovered = disk;
    ASSERT_TRUE(recoverOutputPair(&recovered, kNames).ok());
    ASSERT_TRUE(recovered.removeFile("statics-clean.lock").ok());  // the next run's to take over
    expectEarlierPair(recovered, c.earlier);
    RunResult next = runToolIn(&disk);
    EXPECT_EQ(next.exitStatus, 0) << next.err;
    EXPECT_EQ(disk.names(), kInputAndOutputNames);
  }
}

TEST(CommitFailure, ADiskThatFailsOnceTheBackupIsRemovedNamesTheJournalThatStays) {
  // Every call fails with EIO from the folder's sync that follows the backup's removal on: the
  // new pair stands, the backup is gone, and what stays for the next run is the journal (and the
  // lock's file), which the warnings name.
  const std::vector<std::string> log = operationsOf(smallInputs(true));
  const int k = operationNumber(log, "remove statics0_n.bak", 1) + 1;
  ASSERT_GT(k, 1);
  ASSERT_EQ(log[k - 1], "syncdir .");
  MemEnv disk = smallInputs(true);
  RunResult run;
  {
    FaultEnv failing(&disk);
    failing.failWith("Input/output error", Status::Cause::kDeviceError);
    failing.inject(FaultEnv::Mode::kCrash, k);
    run = runToolIn(&failing);
  }
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_NE(run.out.find("items deleted!"), std::string::npos);
  EXPECT_EQ(run.err,
            "statics-clean: statics-clean.journal: cannot be removed; the next run removes it\n"
            "statics-clean: statics-clean.lock: cannot be removed; the next run removes it\n");
  EXPECT_FALSE(disk.has("statics0_n.bak"));
  EXPECT_TRUE(disk.has("statics-clean.journal"));
  RunResult next = runToolIn(&disk);
  EXPECT_EQ(next.exitStatus, 0) << next.err;
  EXPECT_EQ(disk.names(), kInputAndOutputNames);
}

}  // namespace
}  // namespace statics_clean
