// The replacement of the output pair as the folder sees it: the journal's format, the states the
// folder is read in, the whole sequence of a commit's operations, and what the tool does with
// things under its names that it did not put there (never moved, changed or removed), with
// outputs that are read-only or held by another program, and with a stray temporary.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "statics/output_pair.h"
#include "statics/pair_journal.h"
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
  r.newData.fileId = 1234567;
  r.newData.size = 700;
  r.newIndex.volume = 2049;
  r.newIndex.fileId = 1234568;
  r.newIndex.size = 1200;
  r.hadEarlierData = hadEarlierData;
  if (hadEarlierData) {
    r.earlierData.volume = 2049;
    r.earlierData.fileId = 18446744073709551615u;  // every bit of a file index can be set
    r.earlierData.size = 0;
  }
  return r;
}

TEST(PairJournal, ACommitRecordReadsBackAndEveryTornEndReadsAsWhatCameBeforeIt) {
  for (bool hadEarlierData : {true, false}) {
    SCOPED_TRACE(hadEarlierData ? "with an earlier data file" : "without");
    const CommitRecord record = sampleRecord(hadEarlierData);
    const std::string whole = kJournalHeader + encodeCommitRecord(record);
    JournalContents read;
    ASSERT_TRUE(parseJournal(whole, &read));
    ASSERT_TRUE(read.committed);
    EXPECT_TRUE(sameFile(read.record.newData, record.newData));
    EXPECT_TRUE(sameFile(read.record.newIndex, record.newIndex));
    EXPECT_EQ(read.record.hadEarlierData, hadEarlierData);
    if (hadEarlierData) {
      EXPECT_TRUE(sameFile(read.record.earlierData, record.earlierData));
    }
    // A power cut keeps any prefix of what was not synced: the record counts only whole.
    for (size_t n = 0; n < whole.size(); ++n) {
      JournalContents torn;
      EXPECT_TRUE(parseJournal(whole.substr(0, n), &torn)) << n;
      EXPECT_FALSE(torn.committed) << n;
    }
  }
  // Zeros where the first line's bytes had not reached the disk.
  JournalContents zeros;
  EXPECT_TRUE(parseJournal(std::string(std::strlen(kJournalHeader), '\0'), &zeros));
  EXPECT_FALSE(zeros.committed);
}

TEST(PairJournal, AnythingElseIsNotAJournalOfTheTools) {
  const std::string record = encodeCommitRecord(sampleRecord(true));
  std::string flipped = record;
  flipped[std::strlen("commit data 2049:12")] ^= 1;  // one digit of the new data file's index
  std::string badCrc = record;
  badCrc[badCrc.size() - 2] = badCrc[badCrc.size() - 2] == '0' ? '1' : '0';
  struct Case {
    std::string bytes;
    bool isJournal;
  };
  const Case cases[] = {
      {"somebody's notes\n", false},
      {"statics-clean journal 2\n", false},
      // The right first line with its end missing is a torn one.
      {"statics-clean journal 1", true},
      {kJournalHeader + flipped, false},
      {kJournalHeader + badCrc, false},
      {kJournalHeader + record + record, false},
      {kJournalHeader + record + "x", false},
      {kJournalHeader + std::string("commit whatever crc=00000000\n"), false},
      {kJournalHeader + std::string(2000, 'c'), false},
  };
  for (const Case& c : cases) {
    JournalContents read;
    EXPECT_EQ(parseJournal(c.bytes, &read), c.isJournal) << c.bytes;
  }
}

// ---- The states of the folder ----

const FileNames kNames(".");

// A small folder of inputs, and an earlier pair if asked.
MemEnv inputs(bool earlierPair = false) {
  MemEnv env;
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
  EXPECT_TRUE(s.ok()) << s.ToString();
  EXPECT_EQ(reading.state == PairState::kForeign, !reading.foreign.ok());
  return reading.state;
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
                                          "stat statics0_n.mul.bak",
                                          "open todelete.txt",
                                          "read todelete.txt",
                                          "open staidx0.mul",
                                          "size staidx0.mul",
                                          "read staidx0.mul",
                                          "open statics0.mul",
                                          "size statics0.mul",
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
      {"rename statics0_n.mul statics0_n.mul.bak", "syncdir .",
       "rename statics0_n.mul.tmp statics0_n.mul", "syncdir .",
       "rename staidx0_n.mul.tmp staidx0_n.mul", "syncdir .", "remove statics0_n.mul.bak",
       "syncdir .", "remove statics-clean.journal", "unlock statics-clean.lock"});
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

// Builds, with the operations a commit makes, the folder a run leaves at each state of a commit,
// with its journal's record naming the files by their identity.
struct CommitStates {
  explicit CommitStates(bool earlier) : env(inputs(earlier)) {
    env.put("statics0_n.mul.tmp", "new data");
    env.put("staidx0_n.mul.tmp", "new index");
    CommitRecord record;
    env.fileInfo("statics0_n.mul.tmp", &record.newData);
    env.fileInfo("staidx0_n.mul.tmp", &record.newIndex);
    record.hadEarlierData = env.fileInfo("statics0_n.mul", &record.earlierData).ok();
    env.put("statics-clean.journal", kJournalHeader + encodeCommitRecord(record));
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
          {"rename", "statics0_n.mul", "statics0_n.mul.bak", PairState::kEarlierAside, false});
    }
    steps.push_back(
        {"rename", "statics0_n.mul.tmp", "statics0_n.mul", PairState::kNewDataInPlace, false});
    steps.push_back({"rename", "staidx0_n.mul.tmp", "staidx0_n.mul",
                     earlier ? PairState::kPairInPlace : PairState::kJournalOnly, true});
    if (earlier) {
      steps.push_back({"remove", "statics0_n.mul.bak", "", PairState::kJournalOnly, true});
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

TEST(FolderState, TemporariesBesideAJournalWithoutItsRecordAreTheRunsAndGo) {
  struct Case {
    std::vector<std::string> temporaries;
    std::string journal;
    PairState state;
  };
  const std::string torn = std::string(kJournalHeader).substr(0, 9);
  const std::string tornRecord =
      kJournalHeader + encodeCommitRecord(sampleRecord(true)).substr(0, 30);
  for (const Case& c :
       {Case{{}, "", PairState::kJournalOnly}, Case{{}, torn, PairState::kJournalOnly},
        Case{{"statics0_n.mul.tmp"}, kJournalHeader, PairState::kWriting},
        Case{{"staidx0_n.mul.tmp"}, kJournalHeader, PairState::kWriting},
        Case{{"statics0_n.mul.tmp", "staidx0_n.mul.tmp"}, tornRecord, PairState::kWriting}}) {
    MemEnv env = inputs(true);
    env.put("statics-clean.journal", c.journal);
    for (const std::string& t : c.temporaries) env.put(t, "partial");
    SCOPED_TRACE(pairStateName(c.state) + (" " + std::to_string(c.temporaries.size())));
    EXPECT_EQ(stateOf(env), c.state);
    ASSERT_TRUE(recoverOutputPair(&env, kNames).ok());
    EXPECT_EQ(env.names(), kInputAndOutputNames);
    EXPECT_EQ(env.get("statics0_n.mul"), "earlier data");
  }
}

// ---- Files the tool did not write ----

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

TEST(ForeignFiles, NothingButARegularFileUnderAnyNameOfThePairsIsEverTouched) {
  const char* const names[] = {"statics0_n.mul",    "staidx0_n.mul",      "statics0_n.mul.tmp",
                               "staidx0_n.mul.tmp", "statics0_n.mul.bak", "statics-clean.journal",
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
        Case{{"statics0_n.mul.bak"}, ""}, Case{{"statics0_n.mul.bak"}, "todelete.txt"}}) {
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
         ASSERT_TRUE(env->renameReplacing("statics0_n.mul", "statics0_n.mul.bak").ok());
         replaceWithACopy(env, "statics0_n.mul.bak");
       },
       "statics0_n.mul.bak"},
      {"a backup with no earlier data file recorded", false,
       [](MemEnv* env) { env->put("statics0_n.mul.bak", "earlier data"); }, "statics0_n.mul.bak"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CommitStates states(c.earlierDataRecorded);
    MemEnv& env = states.env;
    c.put(&env);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    EXPECT_EQ(stateOf(env), PairState::kForeign);
    const std::string before = snapshot(env);
    Status s = recoverOutputPair(&env, kNames);
    EXPECT_EQ(s.code(), Status::kForeign);
    EXPECT_EQ("statics-clean: " + s.ToString() + "\n",
              foreignRefusal(c.name, "is not a file this tool wrote"));
    EXPECT_EQ(snapshot(env), before);
  }
}

TEST(ForeignFiles, FilesThatDoNotMatchTheirJournalAsAWholeAreRefused) {
  // Each file is the one recorded, but no run leaves them side by side: the earlier data file
  // both in place and aside.
  CommitStates states(true);
  MemEnv& env = states.env;
  ASSERT_TRUE(env.renameReplacing("statics0_n.mul", "statics0_n.mul.bak").ok());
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

TEST(UnreplaceableOutputs, AnOutputHeldDuringTheCommitIsNamedAndTheEarlierPairKept) {
  // Another program opens an earlier output after the check, just before the commit moves it.
  struct Case {
    const char* heldBefore;  // the operation before which the output is opened
    const char* held;
  };
  for (const Case& c : {Case{"rename statics0_n.mul statics0_n.mul.bak", "statics0_n.mul"},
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
