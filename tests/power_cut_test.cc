// Power cuts at every operation of a run.
//
// A run is stopped at its operation k as a crash stops it (that operation and every later one
// fail), and then the machine loses its power: every byte not synced is lost, and so is any subset
// of the folder changes made since the folder was last synced, since a file system need not keep
// them in order. For every k and every subset, the next run's recovery must read what is left as
// the earlier pair or the complete new one, never a mix or a truncated file, and as the new pair
// once "items deleted!" was printed; and the next run must succeed and leave no stray file. The
// next run is then cut at each of its own operations in turn, with every subset again, so that a
// recovery cut short is covered too. On a disk that Linux mounts as FAT or exFAT, the power cut is
// followed by a remount, which gives every file a new identity.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "support/fault_env.h"
#include "support/fixtures.h"
#include "support/mem_env.h"
#include "support/operation_walk.h"
#include "support/pair_builder.h"
#include "support/tool_run.h"

namespace statics_clean {
namespace {

// The disks the walks run on: one whose file IDs are kept as POSIX keeps them, and ones that keep
// them less well: FAT and exFAT on Windows, where a rename to a longer name changes one; ReFS,
// where two files may share the low 64 bits; and FAT and exFAT on Linux, which numbers every file
// anew when the disk is mounted again, as it is after a power cut.
struct Disk {
  const char* name;
  MemEnv::FileIds ids;
  bool remountedAfterACut;
};
const Disk kDisks[] = {
    {"StableIds", MemEnv::FileIds::kStable, false},
    {"IdsChangedByLongerRenames", MemEnv::FileIds::kChangedByLongerRename, false},
    {"IdsSharingTheirLow64Bits", MemEnv::FileIds::kSharedLow64, false},
    {"IdsRenumberedByTheRemountAfterACut", MemEnv::FileIds::kStable, true},
};

// The walks run with and without an earlier pair, on each disk.
using WalkParam = std::tuple<bool, Disk>;

// A small pair: what matters here is the order of the file operations, not the amount of data.
MemEnv makeInputs(const WalkParam& param) {
  return folderWithPair({40, 9, 4, 5, 5, false}, "1\n3\n", std::get<0>(param),
                        std::get<1>(param).ids);
}

class PowerCutWalk : public ::testing::TestWithParam<WalkParam> {
 protected:
  bool earlier() const { return std::get<0>(GetParam()); }
  void SetUp() override {
    MemEnv env = makeInputs(GetParam());
    RunResult run = runToolIn(&env);
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    newPair_ = {env.get("staidx0_n.mul"), env.get("statics0_n.mul")};
    ReferenceResult model = referenceClean(env.get("staidx0.mul"), env.get("statics0.mul"), {1, 3});
    ASSERT_TRUE(model.index == newPair_.index && model.data == newPair_.data);
    ASSERT_GT(model.deleted, 0);
  }

  // The next run on state succeeds, writes the new pair and leaves nothing else.
  void expectNextRunSucceeds(const MemEnv& state) {
    MemEnv env = state;
    RunResult run = runToolIn(&env);
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    expectNewPair(env, newPair_);
    ++finalRuns_;
  }

  // Runs the tool on start, cutting the power at each of its operations with each subset of the
  // folder changes then unsynced; calls onState with each state left and whether the run had
  // printed its count. With failAt, operation failAt fails first, and the power is cut at each
  // operation after it, in the failing run's cleanup. A cut at operation k is a run killed there
  // (nothing from k on reaches the files), then the loss of what was not synced.
  template <typename OnState>
  void cutEverywhere(const MemEnv& start, OnState onState, int failAt = 0) {
    Walk walk{failAt > 0 ? faultAt(FaultEnv::Mode::kFailThenCrash, failAt)
                         : faultAt(FaultEnv::Mode::kCrash)};
    walk.pastTheEnd = true;  // and a cut after the run has ended
    walkOperations(start, walk, [&](const WalkStep& step, MemEnv& env) {
      const bool printed = step.run.out.find("items deleted!") != std::string::npos;
      const std::vector<std::string> changes = env.unsyncedChanges();
      ASSERT_LT(changes.size(), 16u);
      maxUnsynced_ = std::max(maxUnsynced_, changes.size());
      ++cutPoints_;
      for (uint64_t kept = 0; kept < (uint64_t{1} << changes.size()); ++kept) {
        std::string lost;
        for (size_t i = 0; i < changes.size(); ++i) {
          if ((kept >> i & 1) == 0) lost += " [" + changes[i] + "]";
        }
        SCOPED_TRACE(std::string("then the power cut, losing") +
                     (lost.empty() ? " no folder change" : lost));
        ++states_;
        const MemEnv cut = env.afterPowerCut(kept);
        onState(std::get<1>(GetParam()).remountedAfterACut ? cut.remounted() : cut, printed);
        if (::testing::Test::HasFatalFailure()) return;
      }
    });
  }

  NewPair newPair_;
  int cutPoints_ = 0;
  int states_ = 0;
  int finalRuns_ = 0;
  size_t maxUnsynced_ = 0;
};

TEST_P(PowerCutWalk, EveryCutLeavesTheEarlierPairOrTheNewOneAndTheNextRunSucceeds) {
  // Many cuts leave the same files: each distinct state is run again, and cut again, once.
  std::set<std::string> cutAgain;
  std::set<std::string> runAgain;
  int nestedStates = 0;
  cutEverywhere(makeInputs(GetParam()), [&](const MemEnv& state, bool printed) {
    expectRecoversToEarlierOrNew(state, newPair_, earlier(), printed);
    const std::string key = snapshot(state);
    if (runAgain.insert(key).second) expectNextRunSucceeds(state);
    if (!cutAgain.insert(key).second) return;
    SCOPED_TRACE("and then the next run");
    cutEverywhere(state, [&](const MemEnv& again, bool printedAgain) {
      ++nestedStates;
      expectRecoversToEarlierOrNew(again, newPair_, earlier(), printed || printedAgain);
      if (runAgain.insert(snapshot(again)).second) expectNextRunSucceeds(again);
    });
  });
  std::printf(
      "%s earlier pair: %zu distinct states after the first cut, each run again and cut "
      "again; %d power cuts in all (at most %zu unsynced folder changes), %d states left "
      "(%d after a second cut), %d distinct states run to the end\n",
      earlier() ? "with an" : "without an", cutAgain.size(), cutPoints_, maxUnsynced_, states_,
      nestedStates, finalRuns_);
  EXPECT_GT(cutAgain.size(), 5u);
}

TEST_P(PowerCutWalk, ACutWhileAFailedRunCleansUpLeavesTheEarlierPairOrTheNewOne) {
  // Operation k fails; the run removes what it wrote, and the power is cut during that. Found
  // this way: the temporary index and data file were removed with no sync between, so that the
  // disk could keep the index alone, which the next run read as a commit under way.
  const int operations = static_cast<int>(operationsOf(makeInputs(GetParam())).size());
  std::set<std::string> runAgain;
  for (int k = 1; k <= operations; ++k) {
    cutEverywhere(
        makeInputs(GetParam()),
        [&](const MemEnv& state, bool printed) {
          expectRecoversToEarlierOrNew(state, newPair_, earlier(), printed);
          if (runAgain.insert(snapshot(state)).second) expectNextRunSucceeds(state);
        },
        k);
    if (HasFatalFailure()) return;
  }
  std::printf(
      "%s earlier pair: each of %d operations failed, then %d power cuts after it (%d "
      "states left, %d distinct)\n",
      earlier() ? "with an" : "without an", operations, cutPoints_, states_, finalRuns_);
}

TEST(PowerCut, LosesUnsyncedBytesAndAnySubsetOfUnsyncedFolderChanges) {
  // The model the walk above relies on.
  MemEnv env;
  env.put("a", "on disk");
  std::unique_ptr<WritableFile> f;
  ASSERT_TRUE(env.createWritable("b", &f).ok());
  ASSERT_TRUE(f->append("synced", 6).ok());
  ASSERT_TRUE(f->sync().ok());
  ASSERT_TRUE(f->append(" and not", 8).ok());
  ASSERT_TRUE(env.syncFolder(".").ok());
  ASSERT_TRUE(env.renameReplacing("b", "c").ok());
  ASSERT_TRUE(env.removeFile("a").ok());
  EXPECT_EQ(env.unsyncedChanges(), (std::vector<std::string>{"rename b c", "remove a"}));
  struct Case {
    uint64_t kept;
    std::set<std::string> names;
  };
  for (const Case& c : {Case{0, {"a", "b"}}, Case{1, {"a", "c"}}, Case{2, {"b"}}, Case{3, {"c"}}}) {
    MemEnv after = env.afterPowerCut(c.kept);
    EXPECT_EQ(after.names(), c.names) << c.kept;
    for (const char* name : {"b", "c"}) {
      if (after.has(name)) {
        EXPECT_EQ(after.get(name), "synced") << c.kept;
      }
    }
    if (after.has("a")) {
      EXPECT_EQ(after.get("a"), "on disk");
    }
    EXPECT_TRUE(after.unsyncedChanges().empty());
  }
  EXPECT_EQ(env.get("c"), "synced and not");  // the running process still sees everything
}

TEST(PowerCut, FileIdsBehaveAsOnTheFileSystemsThatKeepThemLessWell) {
  // The models the walks above run on besides the stable one.
  MemEnv fat;
  fat.fileIds = MemEnv::FileIds::kChangedByLongerRename;
  fat.put("statics0_n.mul", "earlier data");
  FileInfo before, after, back;
  ASSERT_TRUE(fat.fileInfo("statics0_n.mul", &before).ok());
  ASSERT_TRUE(fat.renameReplacing("statics0_n.mul", "statics0_n.mul.bak").ok());
  ASSERT_TRUE(fat.fileInfo("statics0_n.mul.bak", &after).ok());
  EXPECT_FALSE(sameIdentity(before, after));  // a longer name: a new ID
  ASSERT_TRUE(fat.renameReplacing("statics0_n.mul.bak", "statics0_n.bak").ok());
  ASSERT_TRUE(fat.fileInfo("statics0_n.bak", &back).ok());
  EXPECT_TRUE(sameIdentity(after, back));  // a shorter one keeps it
  MemEnv lost = fat.afterPowerCut(0);  // the disk kept neither rename
  FileInfo onDisk;
  ASSERT_TRUE(lost.fileInfo("statics0_n.mul", &onDisk).ok());
  EXPECT_TRUE(sameIdentity(before, onDisk));

  MemEnv refs;
  refs.fileIds = MemEnv::FileIds::kSharedLow64;
  refs.put("a", "same bytes");
  refs.put("b", "same bytes");
  FileInfo a, b;
  ASSERT_TRUE(refs.fileInfo("a", &a).ok());
  ASSERT_TRUE(refs.fileInfo("b", &b).ok());
  EXPECT_EQ(a.fileId, b.fileId);
  EXPECT_FALSE(sameIdentity(a, b));
}

TEST(PowerCut, ARemountRenumbersEveryFileAndKeepsItsNameAndBytes) {
  // The model of a FAT or exFAT disk mounted again by Linux, which the last disk above is.
  MemEnv env;
  env.put("a", "bytes of a");
  env.put("b", "bytes of b");
  FileInfo a, b, a2, b2;
  ASSERT_TRUE(env.fileInfo("a", &a).ok() && env.fileInfo("b", &b).ok());
  MemEnv again = env.remounted();
  ASSERT_TRUE(again.fileInfo("a", &a2).ok() && again.fileInfo("b", &b2).ok());
  EXPECT_EQ(again.names(), env.names());
  EXPECT_EQ(again.get("a"), "bytes of a");
  EXPECT_EQ(again.get("b"), "bytes of b");
  for (const auto& [before, after] : {std::make_pair(a, a2), std::make_pair(b, b2)}) {
    EXPECT_EQ(after.size, before.size);
    EXPECT_NE(after.volume, before.volume);
    EXPECT_NE(after.fileId, before.fileId);
  }
  EXPECT_NE(a2.fileId, b2.fileId);  // still one file each
  EXPECT_NE(a2.fileId, b.fileId);   // and none takes another's old number
  EXPECT_NE(b2.fileId, a.fileId);
}

INSTANTIATE_TEST_SUITE_P(EarlierPair, PowerCutWalk,
                         ::testing::Combine(::testing::Values(true, false),
                                            ::testing::ValuesIn(kDisks)),
                         [](const ::testing::TestParamInfo<WalkParam>& info) {
                           return std::string(std::get<0>(info.param) ? "Present" : "Absent") +
                                  std::get<1>(info.param).name;
                         });

}  // namespace
}  // namespace statics_clean
