// The states a commit takes the folder through, as the folder is read: the rows never overlap, a
// run goes down them in order with the operations its steps name, a stop at any operation keeps
// the earlier pair or finishes the commit, and each state is recovered to the earlier pair or the
// new one, also after a remount has renumbered every file, and also from a journal of version
// 1.1.0. What torn journals vouch for is here too.

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "commit/folder_state.h"
#include "commit/pair_journal.h"
#include "diagnostics.h"
#include "support/fault_env.h"
#include "support/fixtures.h"
#include "support/folder_states.h"
#include "support/mem_env.h"
#include "support/operation_walk.h"
#include "support/tool_run.h"

namespace statics_clean {
namespace {

const PairState kStates[] = {PairState::kClean,         PairState::kJournalOnly,
                             PairState::kWriting,       PairState::kCommitReady,
                             PairState::kEarlierAside,  PairState::kNewDataInPlace,
                             PairState::kNewPairInPlace};

TEST(FolderState, NoFolderIsInTwoRowsOfTheTable) {
  // Every combination of what the names can hold: the rows of the table never overlap, so that
  // reading a folder leaves no doubt about its state.
  int inARow = 0;
  for (unsigned bits = 0; bits < (1u << 9); ++bits) {
    FolderSight s;
    bool* const fields[] = {&s.journal, &s.record, &s.hadEarlierData, &s.tempData,  &s.tempIndex,
                            &s.backup,  &s.data,   &s.dataIsNew,      &s.indexIsNew};
    for (unsigned i = 0; i < 9; ++i) *fields[i] = (bits >> i & 1) != 0;
    std::vector<std::string> rows;
    for (PairState state : kStates) {
      if (stateHolds(state, s)) rows.push_back(pairStateName(state));
    }
    EXPECT_LE(rows.size(), 1u) << bits << ": " << ::testing::PrintToString(rows);
    inARow += !rows.empty();
  }
  EXPECT_GT(inARow, 0);
}

TEST(FolderState, EveryOperationOfARunLeavesTheStateItsStepNames) {
  // The state is read before each file operation of a successful run: the sequence is the one
  // the commit's steps name.
  for (bool earlier : {true, false}) {
    SCOPED_TRACE(earlier ? "with an earlier pair" : "without");
    MemEnv env = smallInputs(earlier);
    FaultEnv watched(&env);
    std::vector<std::string> states;
    auto note = [&]() {
      const std::string state = pairStateName(stateOf(env));
      if (states.empty() || states.back() != state) states.push_back(state);
    };
    watched.watch([&](const std::string&) { note(); });
    RunResult run = runToolIn(&watched);
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    note();
    std::vector<std::string> expected = {"clean", "journal only", "writing", "commit ready"};
    if (earlier) expected.push_back("earlier data aside");
    expected.insert(expected.end(), {"new data in place", "new pair in place", "clean"});
    EXPECT_EQ(states, expected);
  }
}

TEST(FolderState, TheWholeOperationLogOfASuccessfulRun) {
  const std::vector<std::string> start = {"lock statics-clean.lock",
                                          "stat statics-clean.journal",
                                          "stat statics0_n.mul",
                                          "stat staidx0_n.mul",
                                          "stat statics0_n.mul.tmp",
                                          "stat staidx0_n.mul.tmp",
                                          "stat statics0_n.bak",
                                          "open todelete.txt",
                                          "read todelete.txt",
                                          "seek todelete.txt",
                                          "read todelete.txt",
                                          "open staidx0.mul",
                                          "size staidx0.mul",
                                          "read staidx0.mul",
                                          "open statics0.mul",
                                          "size statics0.mul",
                                          "stat staidx0.mul",
                                          "stat statics0.mul",
                                          "stat staidx0_n.mul",
                                          "stat statics0_n.mul",
                                          "create statics-clean.journal",
                                          "append statics-clean.journal",
                                          "sync statics-clean.journal",
                                          "syncdir .",
                                          "create statics0_n.mul.tmp",
                                          "reserve statics0_n.mul.tmp",
                                          "read statics0.mul",
                                          "append statics0_n.mul.tmp",
                                          "sync statics0_n.mul.tmp",
                                          "close statics0_n.mul.tmp",
                                          "create staidx0_n.mul.tmp",
                                          "append staidx0_n.mul.tmp",
                                          "sync staidx0_n.mul.tmp",
                                          "close staidx0_n.mul.tmp",
                                          "stat statics0_n.mul.tmp",
                                          "stat staidx0_n.mul.tmp",
                                          "stat statics0_n.mul"};
  const std::vector<std::string> record = {"append statics-clean.journal",
                                           "sync statics-clean.journal",
                                           "close statics-clean.journal", "syncdir ."};
  std::vector<std::string> withEarlier = start;
  // The earlier data file's ends are read for the record.
  withEarlier.insert(withEarlier.end(), {"open statics0_n.mul", "read statics0_n.mul"});
  withEarlier.insert(withEarlier.end(), record.begin(), record.end());
  withEarlier.insert(
      withEarlier.end(),
      {"rename statics0_n.mul statics0_n.bak", "syncdir .",
       "rename statics0_n.mul.tmp statics0_n.mul", "syncdir .",
       "rename staidx0_n.mul.tmp staidx0_n.mul", "syncdir .", "remove statics0_n.bak", "syncdir .",
       "remove statics-clean.journal", "unlock statics-clean.lock"});
  std::vector<std::string> withoutEarlier = start;
  withoutEarlier.insert(withoutEarlier.end(), record.begin(), record.end());
  withoutEarlier.insert(withoutEarlier.end(),
                        {"rename statics0_n.mul.tmp statics0_n.mul", "syncdir .",
                         "rename staidx0_n.mul.tmp staidx0_n.mul", "syncdir .",
                         "remove statics-clean.journal", "unlock statics-clean.lock"});
  for (bool earlier : {true, false}) {
    SCOPED_TRACE(earlier ? "with an earlier pair" : "without");
    MemEnv env = smallInputs(earlier);
    FaultEnv watched(&env);
    RunResult run = runToolIn(&watched);
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(watched.log(), earlier ? withEarlier : withoutEarlier);
  }
}

TEST(FolderState, AStopAtEachOperationEitherKeepsTheEarlierPairOrFinishesTheCommitAndSaysSo) {
  // The stop is raised as each operation of a run starts, as a signal handler raises it. Until
  // the commit begins, the run ends as stopped; from then on, the commit is finished, and the run
  // says so: a stop is never silent while the run works.
  const std::string stopped = "statics-clean: interrupted; no new pair was written\n";
  const std::string tooLate =
      "statics-clean: interrupted after the new pair was committed; the new pair is in place (2 "
      "items deleted)\n";
  for (bool earlier : {true, false}) {
    SCOPED_TRACE(earlier ? "with an earlier pair" : "without");
    MemEnv done = smallInputs(earlier);
    ASSERT_EQ(runToolIn(&done).exitStatus, 0);
    const NewPair pair{done.get("staidx0_n.mul"), done.get("statics0_n.mul")};
    // The commit record's sync: from the operation after it, no stop can undo the commit.
    const int recordSynced =
        operationNumber(operationsOf(smallInputs(earlier)), "sync statics-clean.journal", 2);
    ASSERT_GT(recordSynced, 0);
    bool committed = false;
    walkOperations(smallInputs(earlier), {stopAt()}, [&](const WalkStep& step, MemEnv& env) {
      if (step.run.exitStatus == 1) {
        EXPECT_FALSE(committed) << "a stop kept the earlier pair after a later one had not";
        EXPECT_EQ(step.run.err, stopped);
        EXPECT_LE(step.at, recordSynced);
        expectEarlierPair(env, earlier);
      } else {
        committed = true;
        ASSERT_EQ(step.run.exitStatus, 0);
        // The last operation, the lock's release, comes after the run has said all it says.
        EXPECT_EQ(step.run.err, step.at == static_cast<int>(step.log.size()) ? "" : tooLate);
        expectNewPair(env, pair);
      }
    });
    EXPECT_TRUE(committed);
  }
}

// The renames and removals by which a commit takes its folder from kCommitReady down the table,
// and the state each leaves.
struct CommitStep {
  const char* op;  // "rename", "remove", or "" for none
  const char* from;
  const char* to;
  PairState after;
  bool recoversToNew;
};

std::vector<CommitStep> commitSteps(bool earlier, const char* backup = "statics0_n.bak") {
  std::vector<CommitStep> steps = {{"", "", "", PairState::kCommitReady, false}};
  if (earlier) {
    steps.push_back({"rename", "statics0_n.mul", backup, PairState::kEarlierAside, false});
  }
  steps.push_back(
      {"rename", "statics0_n.mul.tmp", "statics0_n.mul", PairState::kNewDataInPlace, false});
  steps.push_back(
      {"rename", "staidx0_n.mul.tmp", "staidx0_n.mul", PairState::kNewPairInPlace, true});
  if (earlier) steps.push_back({"remove", backup, "", PairState::kNewPairInPlace, true});
  return steps;
}

void apply(MemEnv* env, const CommitStep& step) {
  if (std::string(step.op) == "rename") {
    ASSERT_TRUE(env->renameReplacing(step.from, step.to).ok());
  } else if (std::string(step.op) == "remove") {
    ASSERT_TRUE(env->removeFile(step.from).ok());
  }
}

// What recovery makes of state (in a copy) is exactly the earlier pair, or the new one.
void expectRecovered(const MemEnv& state, bool earlier, bool toNew) {
  MemEnv recovered = state;
  Status s = recoverOutputPair(&recovered, kNames);
  ASSERT_TRUE(s.ok()) << diagnosticLine(s);
  EXPECT_EQ(stateOf(recovered), PairState::kClean);
  EXPECT_EQ(recovered.names(), earlier || toNew ? kInputAndOutputNames : kInputNames);
  if (toNew) {
    EXPECT_EQ(recovered.get("statics0_n.mul"), "new data");
    EXPECT_EQ(recovered.get("staidx0_n.mul"), "new index");
  } else if (earlier) {
    EXPECT_EQ(recovered.get("statics0_n.mul"), "earlier data");
    EXPECT_EQ(recovered.get("staidx0_n.mul"), "earlier index");
  }
}

TEST(FolderState, EachStateOfACommitIsReadAsItAndRecoveredAlsoAfterARemount) {
  // A remount (a power cut, a disk taken out and put back) gives every file of a FAT or exFAT
  // disk a new identity on Linux: the files are known by their sizes, times and bytes, which it
  // keeps. So on every file system the IDs of which behave otherwise, too.
  const MemEnv::FileIds kinds[] = {MemEnv::FileIds::kStable,
                                   MemEnv::FileIds::kChangedByLongerRename,
                                   MemEnv::FileIds::kSharedLow64};
  for (MemEnv::FileIds ids : kinds) {
    for (bool earlier : {true, false}) {
      MemEnv env = commitReady(earlier, ids);
      for (const CommitStep& step : commitSteps(earlier)) {
        apply(&env, step);
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        for (bool remount : {false, true}) {
          SCOPED_TRACE(std::string(pairStateName(step.after)) + (earlier ? ", earlier pair" : "") +
                       (remount ? ", remounted" : "") + ", IDs " +
                       std::to_string(static_cast<int>(ids)));
          MemEnv state = remount ? env.remounted() : env;
          EXPECT_EQ(stateOf(state), step.after);
          expectRecovered(state, earlier, step.recoversToNew);
        }
      }
    }
  }
}

TEST(FolderState, ARunOfVersionOneCutOffInItsCommitIsFinished) {
  // The helper writes what 1.1.0 wrote.
  CommitRecord sample;
  sample.newData.volume = sample.newIndex.volume = sample.earlierData.volume = 2049;
  sample.newData.fileId = 1234567;
  sample.newData.size = 700;
  sample.newIndex.fileId = 1234568;
  sample.newIndex.size = 1200;
  sample.hadEarlierData = true;
  sample.earlierData.fileId = 18446744073709551615u;
  ASSERT_EQ(versionOneRecord(sample),
            "commit data 2049:1234567:700 index 2049:1234568:1200 earlier "
            "2049:18446744073709551615:0 crc=b3e0af34\n");
  // 1.1.0 moved the earlier data file to "statics0_n.mul.bak", and recorded files by their
  // identity; each state its commit left is recovered to the earlier pair or the new one.
  MemEnv env = commitReady(true, MemEnv::FileIds::kStable, true);
  for (const CommitStep& step : commitSteps(true, "statics0_n.mul.bak")) {
    apply(&env, step);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    SCOPED_TRACE(std::string(step.op) + " " + step.from);
    EXPECT_EQ(stateOf(env), step.after);
    expectRecovered(env, true, step.recoversToNew);
    // This version's backup name is no name of 1.1.0's: a file there is someone else's.
    MemEnv withStray = env;
    withStray.put("statics0_n.bak", "somebody's");
    EXPECT_EQ(stateOf(withStray), PairState::kForeign);
  }
}

TEST(FolderState, AJournalWithoutItsRecordVouchesForTemporariesOnlyOnceItsFirstLineIsWhole) {
  // What each torn journal can stand beside: before its first line is whole the run had created
  // nothing, so a temporary beside it is someone else's, and is kept; after it, the temporaries
  // are the run's and go.
  const std::string header = kJournalHeader;
  MemEnv ready = commitReady(true);
  const std::string tornRecord = header + encodeCommitRecord(recordOf(ready)).substr(0, 30);
  const std::vector<std::string> noHeader = {"", std::string(12, '\0'), header.substr(0, 9),
                                             header.substr(0, header.size() - 1),
                                             std::string(header.size(), '\0')};
  const std::vector<std::string> withHeader = {header, tornRecord, header + std::string(40, '\0')};
  const std::vector<std::vector<std::string>> temporaries = {
      {},
      {"statics0_n.mul.tmp"},
      {"staidx0_n.mul.tmp"},
      {"statics0_n.mul.tmp", "staidx0_n.mul.tmp"}};
  for (bool headerWhole : {false, true}) {
    for (const std::string& journal : headerWhole ? withHeader : noHeader) {
      for (const std::vector<std::string>& temps : temporaries) {
        MemEnv env = smallInputs(true);
        env.put("statics-clean.journal", journal);
        for (const std::string& t : temps) env.put(t, "partial");
        SCOPED_TRACE(std::to_string(journal.size()) + "-byte journal, " +
                     (headerWhole ? "its first line whole" : "its first line torn") + ", " +
                     std::to_string(temps.size()) + " temporaries");
        if (temps.empty()) {
          EXPECT_EQ(stateOf(env), PairState::kJournalOnly);
        } else if (headerWhole) {
          EXPECT_EQ(stateOf(env), PairState::kWriting);
        } else {
          EXPECT_EQ(stateOf(env), PairState::kForeign);
          expectRefusedThenFixed(
              env, foreignRefusal(temps.front(), "is not a file this tool wrote"), [&](MemEnv& e) {
                for (const std::string& t : temps) e.removeFile(t);
              });
          continue;
        }
        ASSERT_TRUE(recoverOutputPair(&env, kNames).ok());
        EXPECT_EQ(env.names(), kInputAndOutputNames);
        EXPECT_EQ(env.get("statics0_n.mul"), "earlier data");
      }
    }
  }
}

}  // namespace
}  // namespace statics_clean
