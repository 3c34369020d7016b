// The replacement of the output pair as the folder sees it: the journal's format, the states the
// folder is read in, the whole sequence of a commit's operations, and what the tool does with
// things under its names that it did not put there (never moved, changed or removed), with
// outputs that are read-only or held by another program, and with a stray temporary.

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "diagnostics.h"
#include "commit/folder_state.h"
#include "commit/output_pair.h"
#include "commit/pair_journal.h"
#include "commit/refusals.h"
#include "support/fault_env.h"
#include "support/fixtures.h"
#include "support/mem_env.h"
#include "support/pair_builder.h"
#include "support/tool_run.h"

namespace statics_clean {
namespace {

// ---- The journal ----

CommitRecord sampleRecord(bool hadEarlierData) {
  CommitRecord r;
  r.newData.volume = 2049;
  r.newData.fileIdHigh = 0x8000000000000001u;  // a 128-bit file ID, as ReFS gives
  r.newData.fileId = 1234567;
  r.newData.size = 700;
  r.newIndex.volume = 2049;
  r.newIndex.fileId = 1234568;
  r.newIndex.size = 1200;
  r.hadEarlierData = hadEarlierData;
  if (hadEarlierData) {
    r.earlierData.volume = 2049;
    r.earlierData.fileIdHigh = 0xFFFFFFFFFFFFFFFFu;  // every bit of a file ID can be set
    r.earlierData.fileId = 0xFFFFFFFFFFFFFFFFu;
    r.earlierData.size = 0;
  }
  return r;
}

void expectSameRecord(const CommitRecord& read, const CommitRecord& written) {
  EXPECT_TRUE(sameFile(read.newData, written.newData));
  EXPECT_TRUE(sameFile(read.newIndex, written.newIndex));
  EXPECT_EQ(read.hadEarlierData, written.hadEarlierData);
  if (written.hadEarlierData) {
    EXPECT_TRUE(sameFile(read.earlierData, written.earlierData));
  }
}

const char* stageName(JournalStage stage) {
  switch (stage) {
    case JournalStage::kStarting: return "starting";
    case JournalStage::kBegun: return "begun";
    case JournalStage::kCommitted: return "committed";
  }
  return "?";
}

TEST(PairJournal, ACommitRecordReadsBackAndEveryTornEndVouchesOnlyForWhatCameBeforeIt) {
  const size_t headerSize = std::strlen(kJournalHeader);
  for (bool hadEarlierData : {true, false}) {
    SCOPED_TRACE(hadEarlierData ? "with an earlier data file" : "without");
    const CommitRecord record = sampleRecord(hadEarlierData);
    const std::string whole = kJournalHeader + encodeCommitRecord(record);
    JournalContents read;
    ASSERT_TRUE(parseJournal(whole, &read));
    ASSERT_EQ(read.stage, JournalStage::kCommitted);
    EXPECT_EQ(read.version, 2);
    expectSameRecord(read.record, record);
    // A power cut keeps any prefix of what was not synced, and zeros may stand where the rest of
    // the line being written had not reached the disk. Before the first line is whole, no
    // temporary existed: the journal vouches for none; after it, for temporaries but no rename;
    // the record counts only whole.
    for (size_t n = 0; n < whole.size(); ++n) {
      const size_t lineEnd = n < headerSize ? headerSize : whole.size();
      for (size_t zeros : {size_t{0}, lineEnd - n}) {
        const std::string torn = whole.substr(0, n) + std::string(zeros, '\0');
        JournalContents t;
        SCOPED_TRACE(std::to_string(n) + " bytes and " + std::to_string(zeros) + " zeros");
        ASSERT_TRUE(parseJournal(torn, &t));
        EXPECT_STREQ(stageName(t.stage),
                     stageName(n < headerSize ? JournalStage::kStarting : JournalStage::kBegun));
      }
    }
  }
}

TEST(PairJournal, AJournalOfVersionOneIsStillRead) {
  // Written by version 1.1.0, which named a file by its 64-bit file index in decimal.
  const std::string v1 = std::string(kJournalHeaderV1) +
                         "commit data 2049:1234567:700 index 2049:1234568:1200 earlier "
                         "2049:18446744073709551615:0 crc=b3e0af34\n";
  JournalContents read;
  ASSERT_TRUE(parseJournal(v1, &read));
  EXPECT_EQ(read.stage, JournalStage::kCommitted);
  EXPECT_EQ(read.version, 1);
  CommitRecord expected = sampleRecord(true);
  expected.newData.fileIdHigh = 0;
  expected.earlierData.fileIdHigh = 0;
  expectSameRecord(read.record, expected);
  // Its torn ends vouch as this version's do.
  const size_t headerSize = std::strlen(kJournalHeaderV1);
  for (size_t n = 0; n < v1.size(); ++n) {
    JournalContents t;
    ASSERT_TRUE(parseJournal(v1.substr(0, n), &t)) << n;
    EXPECT_EQ(t.stage, n < headerSize ? JournalStage::kStarting : JournalStage::kBegun) << n;
  }
}

TEST(PairJournal, AnythingElseIsNotAJournalOfTheTools) {
  const std::string record = encodeCommitRecord(sampleRecord(true));
  std::string flipped = record;
  flipped[std::strlen("commit data 2049:00")] ^= 1;  // one digit of the new data file's ID
  std::string badCrc = record;
  badCrc[badCrc.size() - 2] = badCrc[badCrc.size() - 2] == '0' ? '1' : '0';
  const std::string v1Record =
      "commit data 2049:1234567:700 index 2049:1234568:1200 earlier none crc=1dfee102\n";
  const std::string header = kJournalHeader;
  struct Case {
    std::string bytes;
    bool isJournal;
  };
  const Case cases[] = {
      {"somebody's notes\n", false},
      {"statics-clean journal 3\n", false},
      // The right first line with its end missing is a torn one.
      {"statics-clean journal 2", true},
      {"statics-clean", true},
      {header + flipped, false},
      {header + badCrc, false},
      {header + record + record, false},
      {header + record + "x", false},
      {header + "commit whatever crc=00000000\n", false},
      {header + std::string(2000, 'c'), false},
      // A torn end must be the beginning of a record, and nothing but zeros after it.
      {header + "hello", false},
      {header + "commit data 2049:zz", false},
      {header + record.substr(0, 20) + std::string(3, '\0') + "1", false},
      {header + record.substr(0, 20) + std::string(30, '\0'), true},
      {header + "commit data 2049:1234567:700 index", false},  // a version 1 file ID
      {kJournalHeaderV1 + record, false},
      {header + v1Record, false},
      {kJournalHeaderV1 + v1Record, true},
      // Zeros alone stand only where the first line was: it is synced before anything follows.
      {std::string(header.size(), '\0'), true},
      {std::string(header.size() + 1, '\0'), false},
      {"statics-clean jour" + std::string(6, '\0'), true},
      {"statics-clean jour" + std::string(7, '\0'), false},
  };
  for (const Case& c : cases) {
    JournalContents read;
    EXPECT_EQ(parseJournal(c.bytes, &read), c.isJournal) << c.bytes;
  }
}

// ---- The states of the folder ----

const FileNames kNames(".");

// A small folder of inputs, and an earlier pair if asked.
MemEnv inputs(bool earlierPair = false, MemEnv::FileIds fileIds = MemEnv::FileIds::kStable) {
  MemEnv env;
  env.fileIds = fileIds;
  env.put("todelete.txt", "1\n");
  env.put("staidx0.mul", indexBytes({{0, 21, 7}, {-1, 0, 0}, {21, 7, 9}}));
  env.put("statics0.mul",
          recordBytes(1, 1) + recordBytes(2, 2) + recordBytes(1, 3) + recordBytes(3, 4));
  if (earlierPair) putEarlierPair(&env);
  return env;
}

PairState stateOf(MemEnv& env) {
  FolderReading reading;
  Status s = readFolder(&env, kNames, &reading);
  EXPECT_TRUE(s.ok()) << diagnosticLine(s);
  EXPECT_EQ(reading.state == PairState::kForeign, !reading.foreign.ok());
  return reading.state;
}

TEST(FolderState, NoFolderIsInTwoRowsOfTheTable) {
  // Every combination of what the names can hold: the rows of the table never overlap, so that
  // reading a folder leaves no doubt about its state.
  const PairState states[] = {PairState::kClean,        PairState::kJournalOnly,
                              PairState::kWriting,      PairState::kCommitReady,
                              PairState::kEarlierAside, PairState::kNewDataInPlace,
                              PairState::kPairInPlace};
  int inARow = 0;
  for (unsigned bits = 0; bits < (1u << 9); ++bits) {
    FolderSight s;
    bool* const fields[] = {&s.journal, &s.committed, &s.hadEarlierData, &s.tempData,  &s.tempIndex,
                            &s.backup,  &s.data,      &s.dataIsNew,      &s.indexIsNew};
    for (unsigned i = 0; i < 9; ++i) *fields[i] = (bits >> i & 1) != 0;
    std::vector<std::string> rows;
    for (PairState state : states) {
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
    MemEnv env = inputs(earlier);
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
    if (earlier) {
      expected.insert(expected.end(), {"earlier data aside", "new data in place", "pair in place"});
    } else {
      expected.push_back("new data in place");
    }
    expected.insert(expected.end(), {"journal only", "clean"});
    EXPECT_EQ(states, expected);
  }
}

TEST(FolderState, TheWholeOperationLogOfASuccessfulRun) {
  struct Case {
    bool earlier;
    std::vector<std::string> log;
  };
  const std::vector<std::string> start = {"lock statics-clean.lock",
                                          "stat statics-clean.journal",
                                          "stat statics0_n.mul",
                                          "stat staidx0_n.mul",
                                          "stat statics0_n.mul.tmp",
                                          "stat staidx0_n.mul.tmp",
                                          "stat statics0_n.bak",
                                          "open todelete.txt",
                                          "read todelete.txt",
                                          "open staidx0.mul",
                                          "size staidx0.mul",
                                          "read staidx0.mul",
                                          "open statics0.mul",
                                          "size statics0.mul",
                                          "stat staidx0.mul",
                                          "stat statics0.mul",
                                          "stat statics0_n.mul",
                                          "stat staidx0_n.mul",
                                          "create statics-clean.journal",
                                          "append statics-clean.journal",
                                          "sync statics-clean.journal",
                                          "syncdir .",
                                          "create statics0_n.mul.tmp",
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
                                          "stat statics0_n.mul",
                                          "append statics-clean.journal",
                                          "sync statics-clean.journal",
                                          "close statics-clean.journal",
                                          "syncdir ."};
  std::vector<std::string> withEarlier = start;
  withEarlier.insert(
      withEarlier.end(),
      {"rename statics0_n.mul statics0_n.bak", "syncdir .",
       "rename statics0_n.mul.tmp statics0_n.mul", "syncdir .",
       "rename staidx0_n.mul.tmp staidx0_n.mul", "syncdir .", "remove statics0_n.bak", "syncdir .",
       "remove statics-clean.journal", "unlock statics-clean.lock"});
  std::vector<std::string> withoutEarlier = start;
  withoutEarlier.insert(withoutEarlier.end(),
                        {"rename statics0_n.mul.tmp statics0_n.mul", "syncdir .",
                         "rename staidx0_n.mul.tmp staidx0_n.mul", "syncdir .",
                         "remove statics-clean.journal", "unlock statics-clean.lock"});
  for (const Case& c : {Case{true, withEarlier}, Case{false, withoutEarlier}}) {
    SCOPED_TRACE(c.earlier ? "with an earlier pair" : "without");
    MemEnv env = inputs(c.earlier);
    FaultEnv watched(&env);
    RunResult run = runToolIn(&watched);
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(watched.log(), c.log);
  }
}

TEST(FolderState, AStopAtEachOperationEitherKeepsTheEarlierPairOrFinishesTheCommitAndSaysSo) {
  // The stop is raised as each operation of a run starts, as a signal handler raises it. Until
  // the commit begins, the run ends as stopped; from then on, the commit is finished, and the run
  // says so: a stop is never silent while the run works.
  const std::string stopped = "statics-clean: interrupted; no output written\n";
  const std::string tooLate =
      "statics-clean: interrupted after the new pair was committed; the new pair is in place (2 "
      "items deleted)\n";
  for (bool earlier : {true, false}) {
    SCOPED_TRACE(earlier ? "with an earlier pair" : "without");
    MemEnv done = inputs(earlier);
    FaultEnv counting(&done);
    ASSERT_EQ(runToolIn(&counting).exitStatus, 0);
    const NewPair pair{done.get("staidx0_n.mul"), done.get("statics0_n.mul")};
    const std::vector<std::string> log = counting.log();
    // The commit record's sync: from the operation after it, no stop can undo the commit.
    size_t recordSynced = 0;
    for (size_t i = 0; i < log.size(); ++i) {
      if (log[i] == "sync statics-clean.journal") recordSynced = i;
    }
    ASSERT_GT(recordSynced, 0u);
    bool committed = false;
    for (size_t at = 0; at < log.size(); ++at) {
      SCOPED_TRACE("stop as " + log[at] + " starts");
      MemEnv env = inputs(earlier);
      FaultEnv watched(&env);
      volatile std::sig_atomic_t stop = 0;
      size_t count = 0;
      watched.watch([&](const std::string&) {
        if (count++ == at) stop = 1;
      });
      RunOptions options;
      options.interrupted = &stop;
      RunResult run = runToolIn(&watched, options);
      if (run.exitStatus == 1) {
        EXPECT_FALSE(committed) << "a stop kept the earlier pair after a later one had not";
        EXPECT_EQ(run.err, stopped);
        EXPECT_LE(at, recordSynced);
        expectEarlierPair(env, earlier);
      } else {
        committed = true;
        ASSERT_EQ(run.exitStatus, 0);
        // The last operation, the lock's release, comes after the run has said all it says.
        EXPECT_EQ(run.err, at + 1 == log.size() ? "" : tooLate);
        expectNewPair(env, pair);
      }
    }
    EXPECT_TRUE(committed);
  }
}

// A commit record as version 1.1.0 wrote it: file IDs of 64 bits, in decimal, and its own CRC-32
// (computed here bit by bit, apart from the tool's).
std::string versionOneRecord(const CommitRecord& r) {
  auto file = [](const FileInfo& f) {
    return std::to_string(f.volume) + ":" + std::to_string(f.fileId) + ":" + std::to_string(f.size);
  };
  const std::string body = "commit data " + file(r.newData) + " index " + file(r.newIndex) +
                           " earlier " + (r.hadEarlierData ? file(r.earlierData) : "none");
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char c : body) {
    crc ^= c;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ ((crc & 1u) ? 0xEDB88320u : 0u);
  }
  char hex[16];
  std::snprintf(hex, sizeof hex, "%08x", ~crc);
  return body + " crc=" + hex + "\n";
}

// Builds, with the operations a commit makes, the folder a run leaves at each state of a commit,
// with its journal's record naming the files by their identity.
struct CommitStates {
  // versionOne: the journal as version 1.1.0 wrote it.
  explicit CommitStates(bool earlier, MemEnv::FileIds fileIds = MemEnv::FileIds::kStable,
                        bool versionOne = false)
      : env(inputs(earlier, fileIds)) {
    env.put("statics0_n.mul.tmp", "new data");
    env.put("staidx0_n.mul.tmp", "new index");
    CommitRecord record;
    env.fileInfo("statics0_n.mul.tmp", &record.newData);
    env.fileInfo("staidx0_n.mul.tmp", &record.newIndex);
    record.hadEarlierData = env.fileInfo("statics0_n.mul", &record.earlierData).ok();
    env.put("statics-clean.journal", versionOne ? kJournalHeaderV1 + versionOneRecord(record)
                                                : kJournalHeader + encodeCommitRecord(record));
  }
  MemEnv env;
};

TEST(FolderState, EachStateOfTheTableIsReadAsItAndRecoveredToTheEarlierPairOrTheNewOne) {
  for (bool earlier : {true, false}) {
    SCOPED_TRACE(earlier ? "with an earlier pair" : "without");
    CommitStates c(earlier);
    MemEnv& env = c.env;
    struct Step {
      const char* op;
      const char* from;
      const char* to;
      PairState after;
      bool recoversToNew;
    };
    std::vector<Step> steps = {{"", "", "", PairState::kCommitReady, false}};
    if (earlier) {
      steps.push_back(
          {"rename", "statics0_n.mul", "statics0_n.bak", PairState::kEarlierAside, false});
    }
    steps.push_back(
        {"rename", "statics0_n.mul.tmp", "statics0_n.mul", PairState::kNewDataInPlace, false});
    steps.push_back({"rename", "staidx0_n.mul.tmp", "staidx0_n.mul",
                     earlier ? PairState::kPairInPlace : PairState::kJournalOnly, true});
    if (earlier) {
      steps.push_back({"remove", "statics0_n.bak", "", PairState::kJournalOnly, true});
    }
    for (const Step& step : steps) {
      if (std::string(step.op) == "rename") {
        ASSERT_TRUE(env.renameReplacing(step.from, step.to).ok());
      } else if (std::string(step.op) == "remove") {
        ASSERT_TRUE(env.removeFile(step.from).ok());
      }
      SCOPED_TRACE(pairStateName(step.after));
      EXPECT_EQ(stateOf(env), step.after);
      MemEnv recovered = env;
      ASSERT_TRUE(recoverOutputPair(&recovered, kNames).ok());
      EXPECT_EQ(stateOf(recovered), PairState::kClean);
      EXPECT_EQ(recovered.names(),
                earlier || step.recoversToNew ? kInputAndOutputNames : kInputNames);
      if (step.recoversToNew) {
        EXPECT_EQ(recovered.get("statics0_n.mul"), "new data");
        EXPECT_EQ(recovered.get("staidx0_n.mul"), "new index");
      } else if (earlier) {
        EXPECT_EQ(recovered.get("statics0_n.mul"), "earlier data");
        EXPECT_EQ(recovered.get("staidx0_n.mul"), "earlier index");
      }
    }
  }
}

TEST(FolderState, ARunOfVersionOneCutOffInItsCommitIsFinished) {
  // The helper writes what 1.1.0 wrote.
  CommitRecord sample = sampleRecord(true);
  sample.newData.fileIdHigh = sample.earlierData.fileIdHigh = 0;
  ASSERT_EQ(versionOneRecord(sample),
            "commit data 2049:1234567:700 index 2049:1234568:1200 earlier "
            "2049:18446744073709551615:0 crc=b3e0af34\n");
  // 1.1.0 moved the earlier data file to "statics0_n.mul.bak"; each state its commit left is
  // recovered to the earlier pair or the new one.
  struct Step {
    const char* op;
    const char* from;
    const char* to;
    bool recoversToNew;
  };
  const Step steps[] = {
      {"", "", "", false},
      {"rename", "statics0_n.mul", "statics0_n.mul.bak", false},
      {"rename", "statics0_n.mul.tmp", "statics0_n.mul", false},
      {"rename", "staidx0_n.mul.tmp", "staidx0_n.mul", true},
      {"remove", "statics0_n.mul.bak", "", true},
  };
  CommitStates states(true, MemEnv::FileIds::kStable, true);
  MemEnv& env = states.env;
  for (const Step& step : steps) {
    if (std::string(step.op) == "rename") {
      ASSERT_TRUE(env.renameReplacing(step.from, step.to).ok());
    } else if (std::string(step.op) == "remove") {
      ASSERT_TRUE(env.removeFile(step.from).ok());
    }
    SCOPED_TRACE(std::string(step.op) + " " + step.from);
    EXPECT_NE(stateOf(env), PairState::kForeign);
    MemEnv recovered = env;
    ASSERT_TRUE(recoverOutputPair(&recovered, kNames).ok());
    EXPECT_EQ(recovered.names(), kInputAndOutputNames);
    EXPECT_EQ(recovered.get("statics0_n.mul"), step.recoversToNew ? "new data" : "earlier data");
    EXPECT_EQ(recovered.get("staidx0_n.mul"), step.recoversToNew ? "new index" : "earlier index");
    // This version's backup name is no name of 1.1.0's: a file there is someone else's.
    MemEnv withStray = env;
    withStray.put("statics0_n.bak", "somebody's");
    EXPECT_EQ(stateOf(withStray), PairState::kForeign);
  }
}

// A file under a name of the pair's that no run leaves there, as the error names it.
// Runs the tool on env, which holds something the tool did not put there: the run must end
// with exit 1 and the message, having changed nothing; once fix() has taken the thing away, the
// next run must succeed.
template <typename Fix>
void expectRefusedThenFixed(MemEnv& env, const std::string& message, Fix fix) {
  const std::string before = snapshot(env);
  RunResult run = runToolIn(&env);
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, message);
  EXPECT_EQ(snapshot(env), before);
  fix(env);
  RunResult next = runToolIn(&env);
  EXPECT_EQ(next.exitStatus, 0) << next.err;
  EXPECT_TRUE(env.has("staidx0_n.mul") && env.has("statics0_n.mul"));
  EXPECT_EQ(stateOf(env), PairState::kClean);
}

TEST(FolderState, AJournalWithoutItsRecordVouchesForTemporariesOnlyOnceItsFirstLineIsWhole) {
  // What each torn journal can stand beside: before its first line is whole the run had created
  // nothing, so a temporary beside it is someone else's, and is kept; after it, the temporaries
  // are the run's and go.
  const std::string header = kJournalHeader;
  const std::string tornRecord = header + encodeCommitRecord(sampleRecord(true)).substr(0, 30);
  const std::vector<std::string> starting = {"", std::string(12, '\0'), header.substr(0, 9),
                                             header.substr(0, header.size() - 1),
                                             std::string(header.size(), '\0')};
  const std::vector<std::string> begun = {header, tornRecord, header + std::string(40, '\0')};
  const std::vector<std::vector<std::string>> temporaries = {
      {},
      {"statics0_n.mul.tmp"},
      {"staidx0_n.mul.tmp"},
      {"statics0_n.mul.tmp", "staidx0_n.mul.tmp"}};
  for (bool isBegun : {false, true}) {
    for (const std::string& journal : isBegun ? begun : starting) {
      for (const std::vector<std::string>& temps : temporaries) {
        MemEnv env = inputs(true);
        env.put("statics-clean.journal", journal);
        for (const std::string& t : temps) env.put(t, "partial");
        SCOPED_TRACE(std::to_string(journal.size()) + "-byte journal, " +
                     (isBegun ? "begun" : "starting") + ", " + std::to_string(temps.size()) +
                     " temporaries");
        if (temps.empty()) {
          EXPECT_EQ(stateOf(env), PairState::kJournalOnly);
        } else if (isBegun) {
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

// ---- Files the tool did not write ----

TEST(ForeignFiles, NothingButARegularFileUnderAnyNameOfThePairsIsEverTouched) {
  const char* const names[] = {"statics0_n.mul",    "staidx0_n.mul",  "statics0_n.mul.tmp",
                               "staidx0_n.mul.tmp", "statics0_n.bak", "statics-clean.journal",
                               "statics-clean.lock"};
  for (bool earlier : {true, false}) {
    for (const char* name : names) {
      for (FileKind kind : {FileKind::kDirectory, FileKind::kSymlink, FileKind::kOther}) {
        SCOPED_TRACE(std::string(name) + " " + describeKind(kind) +
                     (earlier ? ", with an earlier pair" : ", without"));
        MemEnv env = inputs(earlier);
        if (env.has(name)) {
          ASSERT_TRUE(env.removeFile(name).ok());
        }
        env.specials[name] = kind;
        expectRefusedThenFixed(env,
                               foreignRefusal(name, std::string("is ") + describeKind(kind) +
                                                        ", not a file this tool wrote"),
                               [&](MemEnv& e) { e.specials.erase(name); });
      }
    }
  }
}

TEST(ForeignFiles, AStrayTemporaryOrBackupIsRefusedAlsoWithAnInputMissing) {
  // Without a journal no run is under way: a file under a temporary or backup name is not one of
  // the tool's, whatever it holds (here copies of the earlier outputs). The run stops before it
  // even reads its inputs.
  struct Case {
    std::vector<std::string> strays;
    const char* missingInput;
  };
  for (const Case& c :
       {Case{{"staidx0_n.mul.tmp"}, ""}, Case{{"staidx0_n.mul.tmp"}, "statics0.mul"},
        Case{{"statics0_n.mul.tmp"}, ""}, Case{{"statics0_n.mul.tmp"}, "staidx0.mul"},
        Case{{"statics0_n.mul.tmp", "staidx0_n.mul.tmp"}, ""},
        Case{{"statics0_n.mul.tmp", "staidx0_n.mul.tmp"}, "statics0.mul"},
        Case{{"statics0_n.bak"}, ""}, Case{{"statics0_n.bak"}, "todelete.txt"}}) {
    for (bool earlier : {true, false}) {
      SCOPED_TRACE(c.strays.front() + " and " + std::to_string(c.strays.size() - 1) +
                   " more, missing " + c.missingInput + (earlier ? ", with an earlier pair" : ""));
      MemEnv env = inputs(earlier);
      for (const std::string& stray : c.strays) {
        env.put(stray, stray.find("staidx") == 0 ? "earlier index" : "earlier data");
      }
      const std::string missing = c.missingInput;
      std::string inputBytes;
      if (!missing.empty()) {
        inputBytes = env.get(missing);
        ASSERT_TRUE(env.removeFile(missing).ok());
      }
      expectRefusedThenFixed(env, foreignRefusal(c.strays.front(), "is not a file this tool wrote"),
                             [&](MemEnv& e) {
                               for (const std::string& stray : c.strays) e.removeFile(stray);
                               if (!missing.empty()) e.put(missing, inputBytes);
                             });
    }
  }
}

// Puts under name another file with the same bytes: a copy, which no identity check may take
// for the file it copies.
void replaceWithACopy(MemEnv* env, const std::string& name) {
  const std::string bytes = env->get(name);
  ASSERT_TRUE(env->removeFile(name).ok());
  env->put(name, bytes);
}

TEST(ForeignFiles, AJournalThatIsNotTheToolsOrFilesThatAreNotTheOnesItNamesAreRefused) {
  struct Case {
    const char* what;
    bool earlierDataRecorded;
    std::function<void(MemEnv*)> put;
    const char* name;  // the name the error names
  };
  const Case cases[] = {
      {"a journal of somebody else's", true,
       [](MemEnv* env) { env->put("statics-clean.journal", "statics-clean journal of my own\n"); },
       "statics-clean.journal"},
      {"a copy of the new data file", true,
       [](MemEnv* env) { replaceWithACopy(env, "statics0_n.mul.tmp"); }, "statics0_n.mul.tmp"},
      {"a copy of the new index", true,
       [](MemEnv* env) { replaceWithACopy(env, "staidx0_n.mul.tmp"); }, "staidx0_n.mul.tmp"},
      {"a copy of the earlier data file, moved aside", true,
       [](MemEnv* env) {
         ASSERT_TRUE(env->renameReplacing("statics0_n.mul", "statics0_n.bak").ok());
         replaceWithACopy(env, "statics0_n.bak");
       },
       "statics0_n.bak"},
      {"a backup with no earlier data file recorded", false,
       [](MemEnv* env) { env->put("statics0_n.bak", "earlier data"); }, "statics0_n.bak"},
  };
  // Also where every file has the same 64-bit file index, as ReFS may give: only the 128-bit ID
  // tells a copy from the file it copies.
  for (const Case& c : cases) {
    for (MemEnv::FileIds ids : {MemEnv::FileIds::kStable, MemEnv::FileIds::kSharedLow64}) {
      SCOPED_TRACE(std::string(c.what) +
                   (ids == MemEnv::FileIds::kSharedLow64 ? ", file indexes shared" : ""));
      CommitStates states(c.earlierDataRecorded, ids);
      MemEnv& env = states.env;
      c.put(&env);
      ASSERT_FALSE(::testing::Test::HasFatalFailure());
      EXPECT_EQ(stateOf(env), PairState::kForeign);
      const std::string before = snapshot(env);
      Status s = recoverOutputPair(&env, kNames);
      EXPECT_EQ(s.code(), Status::kForeign);
      EXPECT_EQ(diagnosticLine(s), foreignRefusal(c.name, "is not a file this tool wrote"));
      EXPECT_EQ(snapshot(env), before);
    }
  }
}

TEST(ForeignFiles, FilesThatDoNotMatchTheirJournalAsAWholeAreRefused) {
  // Each file is the one recorded, but no run leaves them side by side: the earlier data file
  // both in place and aside.
  CommitStates states(true);
  MemEnv& env = states.env;
  ASSERT_TRUE(env.renameReplacing("statics0_n.mul", "statics0_n.bak").ok());
  env.put("statics0_n.mul", "put back by hand");
  EXPECT_EQ(stateOf(env), PairState::kForeign);
  const std::string before = snapshot(env);
  Status s = recoverOutputPair(&env, kNames);
  EXPECT_EQ(s.code(), Status::kForeign);
  EXPECT_EQ(s.file(), "statics-clean.journal");
  EXPECT_EQ(s.reason(),
            "does not match the files beside it; nothing was done (move it, and the pair's files "
            "ending in .tmp or .bak, away and run again)");
  EXPECT_EQ(snapshot(env), before);
}

// ---- Outputs that cannot be replaced (Windows) ----

TEST(UnreplaceableOutputs, AReadOnlyOrHeldEarlierOutputIsRefusedBeforeAnythingIsWritten) {
  struct Case {
    const char* name;
    bool readOnly;
    std::string message;
  };
  for (const Case& c :
       {Case{"statics0_n.mul", true,
             "is read-only; nothing was done (clear its read-only attribute, or move it away, "
             "and run again)"},
        Case{"staidx0_n.mul", true,
             "is read-only; nothing was done (clear its read-only attribute, or move it away, "
             "and run again)"},
        Case{"statics0_n.mul", false,
             "is in use by another program; the earlier pair was kept (close that program and "
             "run again)"},
        Case{"staidx0_n.mul", false,
             "is in use by another program; the earlier pair was kept (close that program and "
             "run again)"}}) {
    SCOPED_TRACE(std::string(c.name) + (c.readOnly ? " read-only" : " in use"));
    MemEnv env = inputs(true);
    (c.readOnly ? env.readOnly : env.inUse).insert(c.name);
    const std::string before = snapshot(env);
    RunResult run = runToolIn(&env);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.err, "statics-clean: " + std::string(c.name) + ": " + c.message + "\n");
    EXPECT_EQ(run.out.find("items deleted!"), std::string::npos);
    EXPECT_EQ(snapshot(env), before);
    // Once it is writable, or let go, the next run goes through and leaves nothing behind.
    env.readOnly.clear();
    env.inUse.clear();
    RunResult next = runToolIn(&env);
    EXPECT_EQ(next.exitStatus, 0) << next.err;
    EXPECT_EQ(stateOf(env), PairState::kClean);
    EXPECT_EQ(env.names(), kInputAndOutputNames);
  }
}

TEST(UnreplaceableOutputs, AJournalThatCannotBeWrittenSaysWhatToDoAndLeavesTheFolderAsItWas) {
  // The journal is the run's first file of its own: a full disk, or a folder the user may not
  // write, shows there first. The commit record is written to it later, when the disk may have
  // filled with the temporaries.
  const std::string advice =
      "; no new pair was written (make room on the disk, or run the tool in a folder you may "
      "write to)";
  struct Case {
    const char* operation;
    int occurrence;  // of the operation in a run's log, from 1
    FaultEnv::Mode mode;
    std::string reason;
  };
  const Case cases[] = {
      {"create statics-clean.journal", 1, FaultEnv::Mode::kFailOne,
       "Input/output error (injected)"},
      {"append statics-clean.journal", 1, FaultEnv::Mode::kDiskFull, "No space left on device"},
      {"sync statics-clean.journal", 1, FaultEnv::Mode::kFailOne, "Input/output error (injected)"},
      {"append statics-clean.journal", 2, FaultEnv::Mode::kDiskFull, "No space left on device"},
      {"sync statics-clean.journal", 2, FaultEnv::Mode::kFailOne, "Input/output error (injected)"},
      {"close statics-clean.journal", 1, FaultEnv::Mode::kFailOne, "Input/output error (injected)"},
  };
  for (bool earlier : {true, false}) {
    MemEnv counted = inputs(earlier);
    FaultEnv counting(&counted);
    ASSERT_EQ(runToolIn(&counting).exitStatus, 0);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.operation) + " #" + std::to_string(c.occurrence) +
                   (earlier ? ", with an earlier pair" : ""));
      int at = 0;
      for (int i = 0, seen = 0; i < static_cast<int>(counting.log().size()) && at == 0; ++i) {
        if (counting.log()[i] == c.operation && ++seen == c.occurrence) at = i + 1;
      }
      ASSERT_GT(at, 0);
      MemEnv env = inputs(earlier);
      const std::string before = snapshot(env);
      FaultEnv faulty(&env);
      faulty.inject(c.mode, at);
      RunResult run = runToolIn(&faulty);
      EXPECT_EQ(run.exitStatus, 1);
      EXPECT_EQ(run.err, "statics-clean: statics-clean.journal: " + c.reason + advice + "\n");
      EXPECT_EQ(run.out.find("items deleted!"), std::string::npos);
      EXPECT_EQ(snapshot(env), before);
    }
  }
}

TEST(UnreplaceableOutputs, ALeftoverThatCannotBeRemovedIsRefusedBeforeAnythingIsTouched) {
  // A killed run's leftovers with the read-only attribute (the folder copied from a disc or an
  // archive), or held by another program: the recovery would stop half way at each run, so none
  // begins; the message says what to do, and once it is done the next run goes through.
  const std::string readOnly =
      "is read-only; nothing was done (clear its read-only attribute and "
      "run again)";
  const std::string held =
      "is in use by another program; nothing was done (close that program and run again)";
  struct Case {
    const char* what;
    std::function<MemEnv()> leave;  // the folder as the killed run left it
    const char* name;
    bool isReadOnly;
  };
  auto journalOnly = [] {
    MemEnv env = inputs(true);
    env.put("statics-clean.journal", kJournalHeader);
    return env;
  };
  auto lockFile = [] {
    MemEnv env = inputs(true);
    env.put("statics-clean.lock", "");
    return env;
  };
  auto writing = [journalOnly] {
    MemEnv env = journalOnly();
    env.put("statics0_n.mul.tmp", "partial");
    return env;
  };
  auto earlierAside = [] {
    CommitStates c(true);
    EXPECT_TRUE(c.env.renameReplacing("statics0_n.mul", "statics0_n.bak").ok());
    return MemEnv(c.env);
  };
  auto newDataInPlace = [earlierAside] {
    MemEnv env = earlierAside();
    EXPECT_TRUE(env.renameReplacing("statics0_n.mul.tmp", "statics0_n.mul").ok());
    return env;
  };
  const Case cases[] = {
      {"a journal", journalOnly, "statics-clean.journal", true},
      {"a lock file", lockFile, "statics-clean.lock", true},
      {"a temporary", writing, "statics0_n.mul.tmp", true},
      {"a temporary", writing, "statics0_n.mul.tmp", false},
      {"the earlier data file, aside", earlierAside, "statics0_n.bak", true},
      {"the new data file, in place", newDataInPlace, "statics0_n.mul", true},
      {"the new data file, in place", newDataInPlace, "statics0_n.mul", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + (c.isReadOnly ? ", read-only" : ", held"));
    MemEnv env = c.leave();
    (c.isReadOnly ? env.readOnly : env.inUse).insert(c.name);
    expectRefusedThenFixed(
        env,
        "statics-clean: " + std::string(c.name) + ": " + (c.isReadOnly ? readOnly : held) + "\n",
        [](MemEnv& e) {
          e.readOnly.clear();
          e.inUse.clear();
        });
    EXPECT_EQ(env.names(), kInputAndOutputNames);
  }
}

TEST(UnreplaceableOutputs, AnOutputHeldDuringTheCommitIsNamedAndTheEarlierPairKept) {
  // Another program opens an earlier output after the check, just before the commit moves it.
  struct Case {
    const char* heldBefore;  // the operation before which the output is opened
    const char* held;
  };
  for (const Case& c : {Case{"rename statics0_n.mul statics0_n.bak", "statics0_n.mul"},
                        Case{"rename staidx0_n.mul.tmp staidx0_n.mul", "staidx0_n.mul"}}) {
    SCOPED_TRACE(c.held);
    MemEnv env = inputs(true);
    FaultEnv watched(&env);
    watched.watch([&](const std::string& op) {
      if (op == c.heldBefore) env.inUse.insert(c.held);
    });
    RunResult run = runToolIn(&watched);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.err, "statics-clean: " + std::string(c.held) +
                           ": File is in use by another program; the earlier pair was kept\n");
    EXPECT_EQ(env.names(), kInputAndOutputNames);
    EXPECT_EQ(env.get("statics0_n.mul"), "earlier data");
    EXPECT_EQ(env.get("staidx0_n.mul"), "earlier index");
    env.inUse.clear();
    EXPECT_EQ(runToolIn(&env).exitStatus, 0);
  }
}

}  // namespace
}  // namespace statics_clean
