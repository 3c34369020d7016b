// What the tool does with things under its names that it did not put there (never moved,
// changed or removed), with outputs that are read-only or held by another program, with a
// journal it cannot write, and with a killed run's leftovers it cannot move or remove.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "commit/folder_state.h"
#include "commit/hold_wait.h"
#include "commit/outcomes.h"
#include "diagnostics.h"
#include "support/fault_env.h"
#include "support/fixtures.h"
#include "support/folder_states.h"
#include "support/mem_env.h"
#include "support/operation_walk.h"
#include "support/tool_run.h"

namespace statics_clean {
namespace {

// ---- Files the tool did not write ----

TEST(ForeignFiles, NothingButARegularFileUnderAnyNameOfThePairsIsEverTouched) {
  const char* const names[] = {"statics0_n.mul",    "staidx0_n.mul",  "statics0_n.mul.tmp",
                               "staidx0_n.mul.tmp", "statics0_n.bak", "statics-clean.journal",
                               "statics-clean.lock"};
  for (bool earlier : {true, false}) {
    for (const char* name : names) {
      for (FileKind kind : {FileKind::kDirectory, FileKind::kSymlink, FileKind::kOther}) {
        SCOPED_TRACE(std::string(name) + " " + kindWords(kind) +
                     (earlier ? ", with an earlier pair" : ", without"));
        MemEnv env = smallInputs(earlier);
        if (env.has(name)) {
          ASSERT_TRUE(env.removeFile(name).ok());
        }
        env.specials[name] = kind;
        expectRefusedThenFixed(env,
                               foreignRefusal(name, std::string("is ") + kindWords(kind) +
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
      MemEnv env = smallInputs(earlier);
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

// Puts under name another file of the same size, its first byte changed: a file of the user's,
// which no check of the size alone, or of an identity, could tell from the one it replaces.
void replaceWithAnother(MemEnv* env, const std::string& name) {
  std::string bytes = env->get(name);
  bytes[0] ^= 1;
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
      {"another file in place of the new data file", true,
       [](MemEnv* env) { replaceWithAnother(env, "statics0_n.mul.tmp"); }, "statics0_n.mul.tmp"},
      {"another file in place of the new index", true,
       [](MemEnv* env) { replaceWithAnother(env, "staidx0_n.mul.tmp"); }, "staidx0_n.mul.tmp"},
      {"another file in place of the earlier data file, moved aside", true,
       [](MemEnv* env) {
         ASSERT_TRUE(env->renameReplacing("statics0_n.mul", "statics0_n.bak").ok());
         replaceWithAnother(env, "statics0_n.bak");
       },
       "statics0_n.bak"},
      {"a backup with no earlier data file recorded", false,
       [](MemEnv* env) { env->put("statics0_n.bak", "earlier data"); }, "statics0_n.bak"},
  };
  // Also where every file has the same 64-bit file index, as ReFS may give, and after a remount
  // that numbered every file anew.
  for (const Case& c : cases) {
    for (MemEnv::FileIds ids : {MemEnv::FileIds::kStable, MemEnv::FileIds::kSharedLow64}) {
      for (bool remount : {false, true}) {
        SCOPED_TRACE(std::string(c.what) +
                     (ids == MemEnv::FileIds::kSharedLow64 ? ", file indexes shared" : "") +
                     (remount ? ", remounted" : ""));
        MemEnv left = commitReady(c.earlierDataRecorded, ids);
        c.put(&left);
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        MemEnv env = remount ? left.remounted() : left;
        EXPECT_EQ(stateOf(env), PairState::kForeign);
        const std::string before = snapshot(env);
        Status s = recoverOutputPair(&env, kNames);
        EXPECT_EQ(s.code(), Status::kForeign);
        EXPECT_EQ(failureLine(s), foreignRefusal(c.name, "is not a file this tool wrote"));
        EXPECT_EQ(snapshot(env), before);
      }
    }
  }
}

TEST(ForeignFiles, AFileWithTheBytesOfTheOneRecordedIsTakenForIt) {
  // A copy holds what the tool wrote, or what it moved aside: whatever its identity, recovering
  // with it moves nothing of the user's that differs from the tool's own.
  for (const char* name : {"statics0_n.mul.tmp", "staidx0_n.mul.tmp", "statics0_n.bak"}) {
    SCOPED_TRACE(name);
    MemEnv env = commitReady(true);
    if (std::string(name) == "statics0_n.bak") {
      ASSERT_TRUE(env.renameReplacing("statics0_n.mul", "statics0_n.bak").ok());
    }
    const std::string bytes = env.get(name);
    ASSERT_TRUE(env.removeFile(name).ok());
    env.put(name, bytes);
    EXPECT_NE(stateOf(env), PairState::kForeign);
    ASSERT_TRUE(recoverOutputPair(&env, kNames).ok());
    EXPECT_EQ(env.names(), kInputAndOutputNames);
    EXPECT_EQ(env.get("statics0_n.mul"), "earlier data");
    EXPECT_EQ(env.get("staidx0_n.mul"), "earlier index");
  }
}

TEST(ForeignFiles, FilesThatDoNotMatchTheirJournalAsAWholeAreRefused) {
  // Each file is the one recorded, but no run leaves them side by side: the earlier data file
  // both in place and aside.
  MemEnv env = commitReady(true);
  ASSERT_TRUE(env.renameReplacing("statics0_n.mul", "statics0_n.bak").ok());
  env.put("statics0_n.mul", "put back by hand");
  EXPECT_EQ(stateOf(env), PairState::kForeign);
  const std::string before = snapshot(env);
  Status s = recoverOutputPair(&env, kNames);
  EXPECT_EQ(s.code(), Status::kForeign);
  EXPECT_EQ(
      failureLine(s),
      "statics-clean: statics-clean.journal: does not match the files beside it; nothing "
      "was done (move it, and the pair's files ending in .tmp or .bak, away and run again)\n");
  EXPECT_EQ(snapshot(env), before);
}

// ---- Outputs that cannot be replaced (Windows) ----

TEST(UnreplaceableOutputs, AReadOnlyOrHeldEarlierOutputIsRefusedBeforeAnythingIsWritten) {
  // A held one once the run has waited for it in vain, and said so (hold_wait.h).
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
             "is in use by another program; nothing was done (close that program and run again)"},
        Case{"staidx0_n.mul", false,
             "is in use by another program; nothing was done (close that program and run "
             "again)"}}) {
    SCOPED_TRACE(std::string(c.name) + (c.readOnly ? " read-only" : " in use"));
    MemEnv env = smallInputs(true);
    (c.readOnly ? env.readOnly : env.inUse).insert(c.name);
    const std::string before = snapshot(env);
    RunResult run = runToolIn(&env);
    EXPECT_EQ(run.exitStatus, 1);
    const std::string waited =
        c.readOnly ? "" : diagnosticLine(c.name, waitingForAnotherProgram(HoldWait().boundMicros));
    EXPECT_EQ(run.err, waited + "statics-clean: " + std::string(c.name) + ": " + c.message + "\n");
    EXPECT_EQ(env.nowMicros(), c.readOnly ? 0 : HoldWait().boundMicros);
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
  // What follows the reason is the outcome, and the advice that goes with the reason.
  const std::string noPair = "; no new pair was written";
  const std::string makeRoom = noPair + " (make room on the disk and run again)";
  struct Case {
    const char* operation;
    int occurrence;  // of the operation in a run's log, from 1
    FaultEnv::Mode mode;
    std::string said;
  };
  const Case cases[] = {
      {"create statics-clean.journal", 1, FaultEnv::Mode::kFailOne,
       "Input/output error (injected)" + noPair},
      {"append statics-clean.journal", 1, FaultEnv::Mode::kDiskFull,
       "No space left on device" + makeRoom},
      {"sync statics-clean.journal", 1, FaultEnv::Mode::kFailOne,
       "Input/output error (injected)" + noPair},
      {"append statics-clean.journal", 2, FaultEnv::Mode::kDiskFull,
       "No space left on device" + makeRoom},
      {"sync statics-clean.journal", 2, FaultEnv::Mode::kFailOne,
       "Input/output error (injected)" + noPair},
      {"close statics-clean.journal", 1, FaultEnv::Mode::kFailOne,
       "Input/output error (injected)" + noPair},
  };
  for (bool earlier : {true, false}) {
    const std::vector<std::string> log = operationsOf(smallInputs(earlier));
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.operation) + " #" + std::to_string(c.occurrence) +
                   (earlier ? ", with an earlier pair" : ""));
      const int at = operationNumber(log, c.operation, c.occurrence);
      ASSERT_GT(at, 0);
      MemEnv env = smallInputs(earlier);
      const std::string before = snapshot(env);
      const RunResult run = runStruckAt(&env, faultAt(c.mode), at).run;
      EXPECT_EQ(run.exitStatus, 1);
      EXPECT_EQ(run.err, "statics-clean: statics-clean.journal: " + c.said + "\n");
      EXPECT_EQ(run.out.find("items deleted!"), std::string::npos);
      EXPECT_EQ(snapshot(env), before);
    }
  }
}

TEST(UnreplaceableOutputs, TheAdviceGoesByTheCauseOfAFailureNotByItsWords) {
  // The system's words may be another C library's, or translated: the advice follows the cause
  // the Env gave, and words alone give none.
  const std::string noPair = "; no new pair was written";
  struct Case {
    const char* reason;
    Status::Cause cause;
    std::string advice;  // after the outcome
  };
  const Case cases[] = {
      {"Kein Speicherplatz mehr auf dem Ger\xC3\xA4t", Status::Cause::kNoSpace,
       " (make room on the disk and run again)"},
      {"Datei zu gro\xC3\x9F", Status::Cause::kFileTooLarge,
       " (raise the limit on the size of your files and run again)"},
      {"Keine Berechtigung", Status::Cause::kNoPermission,
       " (run the tool in a folder you may write to)"},
      {"Zu viele offene Dateien", Status::Cause::kTooManyOpenFiles,
       " (close other programs and run again)"},
      {"Eingabe-/Ausgabefehler", Status::Cause::kDeviceError, " (check the disk and run again)"},
      {"File is in use by another program", Status::Cause::kHeldByAnotherProgram, ""},
      {"No space left on device", Status::Cause::kNone, ""},
  };
  const int at =
      operationNumber(operationsOf(smallInputs(true)), "create statics-clean.journal", 1);
  ASSERT_GT(at, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    MemEnv env = smallInputs(true);
    RunResult run;
    {
      FaultEnv failing(&env);
      failing.failWith(c.reason, c.cause);
      failing.inject(FaultEnv::Mode::kFailOne, at);
      run = runToolIn(&failing);
    }
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.err, "statics-clean: statics-clean.journal: " + std::string(c.reason) + noPair +
                           c.advice + "\n");
  }
}

TEST(UnreplaceableOutputs, AFileTheRunOnlyReadsIsToBeMadeReadableWhereTheUserMayNotReadIt) {
  // A want of permission on the list or a map file is one to read it: the folder may be written.
  const std::vector<std::string> log = operationsOf(smallInputs(true));
  for (const char* input : {"todelete.txt", "staidx0.mul", "statics0.mul"}) {
    SCOPED_TRACE(input);
    const int at = operationNumber(log, "open " + std::string(input), 1);
    ASSERT_GT(at, 0);
    MemEnv env = smallInputs(true);
    const std::string before = snapshot(env);
    RunResult run;
    {
      FaultEnv failing(&env);
      failing.failWith("Permission denied", Status::Cause::kNoPermission);
      failing.inject(FaultEnv::Mode::kFailOne, at);
      run = runToolIn(&failing);
    }
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.err, diagnosticLine(input,
                                      "Permission denied; no new pair was written (make it "
                                      "readable and run again)"));
    EXPECT_EQ(snapshot(env), before);
  }
}

TEST(UnreplaceableOutputs, AReadOnlyLeftoverIsRefusedBeforeAnythingIsTouched) {
  // A killed run's leftovers with the read-only attribute (the folder copied from a disc or an
  // archive): the recovery would stop half way at each run, so none begins; the message says what
  // to do, and once it is done the next run goes through. (A leftover that another program holds
  // is waited for: hold_wait_test.cc.)
  const std::string readOnly =
      "is read-only; nothing was done (clear its read-only attribute and "
      "run again)";
  struct Case {
    const char* what;
    std::function<MemEnv()> leave;  // the folder as the killed run left it
    const char* name;
  };
  auto journalOnly = [] {
    MemEnv env = smallInputs(true);
    env.put("statics-clean.journal", kJournalHeader);
    return env;
  };
  auto lockFile = [] {
    MemEnv env = smallInputs(true);
    env.put("statics-clean.lock", "");
    return env;
  };
  auto writing = [journalOnly] {
    MemEnv env = journalOnly();
    env.put("statics0_n.mul.tmp", "partial");
    return env;
  };
  auto earlierAside = [] {
    MemEnv env = commitReady(true);
    EXPECT_TRUE(env.renameReplacing("statics0_n.mul", "statics0_n.bak").ok());
    return env;
  };
  auto newDataInPlace = [earlierAside] {
    MemEnv env = earlierAside();
    EXPECT_TRUE(env.renameReplacing("statics0_n.mul.tmp", "statics0_n.mul").ok());
    return env;
  };
  const Case cases[] = {
      {"a journal", journalOnly, "statics-clean.journal"},
      {"a lock file", lockFile, "statics-clean.lock"},
      {"a temporary", writing, "statics0_n.mul.tmp"},
      {"the earlier data file, aside", earlierAside, "statics0_n.bak"},
      {"the new data file, in place", newDataInPlace, "statics0_n.mul"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemEnv env = c.leave();
    env.readOnly.insert(c.name);
    expectRefusedThenFixed(env, "statics-clean: " + std::string(c.name) + ": " + readOnly + "\n",
                           [](MemEnv& e) { e.readOnly.clear(); });
    EXPECT_EQ(env.names(), kInputAndOutputNames);
  }
}

}  // namespace
}  // namespace statics_clean
