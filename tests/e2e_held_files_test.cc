// Windows: another program holds one of the files a run renames or removes, as a virus scanner,
// the search indexer or a sync client does the moment a file is written. The hold is real: the
// hold-file program opens the file for reading, sharing no delete access, and says when it holds
// it.
//
// Each rename and removal of the commit, and of the recovery from what a killed run left, is held
// in turn, the hold taken just before the run makes the operation (the run is made in this
// process, through the platform's Env, so that the hold can be taken at a known point). A brief
// hold, as a scanner's, is waited out: the run ends 0 with the new pair. A hold that outlasts the
// wait (made short here) ends the run 1, with the earlier pair whole or a last line that says where
// it is; once the hold ends, the next run ends 0 with the new pair. The executable is held too,
// with the wait it ships with.

#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "commit/hold_wait.h"
#include "commit/outcomes.h"
#include "diagnostics.h"
#include "support/exe_fixtures.h"
#include "support/fault_env.h"
#include "support/fixtures.h"
#include "support/process.h"
#include "support/tool_run.h"

namespace statics_clean {
namespace {

const std::string kExe = STATICS_CLEAN_EXE;
const std::string kHoldFile = STATICS_CLEAN_HOLD_FILE_EXE;

// A hold on a file by the hold-file program, in place once the constructor returns: for holdMs
// milliseconds, or, with 0, until release().
class Hold {
 public:
  Hold(const TempDir& dir, const std::string& name, int holdMs)
      : exe_(kHoldFile, dir.path(), RunningExe::Output::kDrained, RunningExe::Errors::kOwnFile,
             {windowsPath(dir.file(name)),
              holdMs > 0 ? std::to_string(holdMs) : std::string("until-stdin-ends")}) {
    waitUntil(
        exe_, [this] { return has(exe_.outputSoFar(), "held\n"); }, "the hold on " + name);
  }
  // Ends the hold, or waits for its end, until the file is let go.
  void release() {
    const RunResult run = exe_.finish();
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_TRUE(has(run.out, "released\n"));
  }

 private:
  RunningExe exe_;
};

// A folder with the inputs, a list and, if asked, an earlier pair.
void putInputs(const TempDir& dir, bool earlier) {
  putPair(dir, smallPair());
  writeFile(dir.file("todelete.txt"), "3\n");
  if (earlier) putEarlierPair(dir);
}

// The run in this process, in dir, through env, waiting for a hold as wait says. Its messages
// name the files of dir as the executable started in dir names them: without the folder.
RunResult runIn(const TempDir& dir, Env* env, const HoldWait& wait = HoldWait()) {
  RunOptions options;
  options.folder = dir.path();
  options.holdWait = wait;
  RunResult run = runToolIn(env, options);
  const std::string folder = dir.path() + "/";
  for (size_t at; (at = run.err.find(folder)) != std::string::npos;)
    run.err.erase(at, folder.size());
  return run;
}

// An operation of a run, as FaultEnv logs it: "rename FROM TO" or "remove PATH".
struct Operation {
  const char* verb;
  const char* path;
  const char* to;  // a rename's new name
  std::string in(const TempDir& dir) const {
    return std::string(verb) + " " + dir.file(path) + (to != nullptr ? " " + dir.file(to) : "");
  }
  std::string text() const {
    return std::string(verb) + " " + path + (to != nullptr ? std::string(" ") + to : "");
  }
};

// Leaves in dir what a run killed just before the operation leaves: the operation and every one
// after it fail, as they do in a process that has died.
void killAt(const TempDir& dir, const Operation& at) {
  FaultEnv killed(Env::Default());
  bool reached = false;
  killed.watch([&](const std::string& op) {
    if (!reached && op == at.in(dir)) {
      reached = true;
      killed.inject(FaultEnv::Mode::kCrash, killed.operations());
    }
  });
  runIn(dir, &killed);
  ASSERT_TRUE(reached) << at.text();
}

// A run in dir that another program's hold on the file held meets just before operation heldAt,
// for holdMs milliseconds, or until the hold is released once the run is over (0). The hold is
// taken once.
struct HeldRun {
  RunResult run;
  std::unique_ptr<Hold> hold;
};

HeldRun runHeld(const TempDir& dir, const Operation& heldAt, const std::string& held, int holdMs,
                const HoldWait& wait = HoldWait()) {
  HeldRun result;
  FaultEnv watched(Env::Default());
  watched.watch([&](const std::string& op) {
    if (result.hold == nullptr && op == heldAt.in(dir)) {
      result.hold.reset(new Hold(dir, held, holdMs));
    }
  });
  result.run = runIn(dir, &watched, wait);
  EXPECT_NE(result.hold, nullptr) << "no " << heldAt.text();
  return result;
}

// The line a run says once it has waited long enough for the user to wonder.
std::string waitingLine(const std::string& name, const HoldWait& wait = HoldWait()) {
  return diagnosticLine(name, waitingForAnotherProgram(wait.boundMicros));
}

// Every line of err is the one that says the run waits for held.
void expectOnlyWaitingLines(const std::string& err, const std::string& held) {
  size_t at = 0;
  while (at < err.size()) {
    const size_t end = err.find('\n', at);
    ASSERT_NE(end, std::string::npos) << err;
    EXPECT_EQ(err.substr(at, end + 1 - at), waitingLine(held));
    at = end + 1;
  }
}

// Where a run meets the hold: after a killed run (kill) or in its own commit (kill null), just
// before heldAt, on held.
struct Case {
  const char* what;
  bool earlier;
  const Operation* kill;
  Operation heldAt;
  const char* held;
};

const Operation kMoveEarlierAside{"rename", "statics0_n.mul", "statics0_n.bak"};
const Operation kPlaceNewData{"rename", "statics0_n.mul.tmp", "statics0_n.mul"};
const Operation kPlaceNewIndex{"rename", "staidx0_n.mul.tmp", "staidx0_n.mul"};
const Operation kRemoveBackup{"remove", "statics0_n.bak", nullptr};

const Case kCases[] = {
    // The commit's renames and removals.
    {"commit", true, nullptr, kMoveEarlierAside, "statics0_n.mul"},
    {"commit", true, nullptr, kPlaceNewData, "statics0_n.mul.tmp"},
    {"commit", false, nullptr, kPlaceNewData, "statics0_n.mul.tmp"},
    {"commit", true, nullptr, kPlaceNewIndex, "staidx0_n.mul.tmp"},
    {"commit", true, nullptr, kPlaceNewIndex, "staidx0_n.mul"},
    {"commit", false, nullptr, kPlaceNewIndex, "staidx0_n.mul.tmp"},
    {"commit", true, nullptr, kRemoveBackup, "statics0_n.bak"},
    {"commit",
     true,
     nullptr,
     {"remove", "statics-clean.journal", nullptr},
     "statics-clean.journal"},
    // The recovery's, from what a run killed in its commit left.
    {"recovery",
     true,
     &kPlaceNewData,
     {"rename", "statics0_n.bak", "statics0_n.mul"},
     "statics0_n.bak"},
    {"recovery",
     true,
     &kPlaceNewData,
     {"remove", "statics0_n.mul.tmp", nullptr},
     "statics0_n.mul.tmp"},
    {"recovery",
     true,
     &kPlaceNewIndex,
     {"rename", "statics0_n.bak", "statics0_n.mul"},
     "statics0_n.mul"},
    {"recovery",
     true,
     &kPlaceNewIndex,
     {"remove", "staidx0_n.mul.tmp", nullptr},
     "staidx0_n.mul.tmp"},
    {"recovery", false, &kPlaceNewIndex, {"remove", "statics0_n.mul", nullptr}, "statics0_n.mul"},
    {"recovery",
     true,
     &kPlaceNewIndex,
     {"remove", "statics-clean.journal", nullptr},
     "statics-clean.journal"},
    {"recovery", true, &kRemoveBackup, kRemoveBackup, "statics0_n.bak"},
};

std::string traceOf(const Case& c) {
  return std::string(c.what) + (c.kill ? " after a kill before " + c.kill->text() : "") +
         ", held before " + c.heldAt.text() + ": " + c.held +
         (c.earlier ? ", with an earlier pair" : "");
}

TEST(HeldFiles, ABriefHoldOnAFileTheCommitOrRecoveryMovesOrRemovesIsWaitedOut) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(traceOf(c));
    TempDir dir;
    putInputs(dir, c.earlier);
    if (c.kill != nullptr) killAt(dir, *c.kill);
    HeldRun held = runHeld(dir, c.heldAt, c.held, 1000);
    EXPECT_EQ(held.run.exitStatus, 0) << held.run.err;
    expectOnlyWaitingLines(held.run.err, c.held);
    EXPECT_TRUE(has(held.run.out, "items deleted!")) << held.run.out;
    if (held.hold != nullptr) held.hold->release();
    expectResult(dir, {3});
    EXPECT_EQ(dir.names(), kCleanFolder);
  }
}

// What a run says last when the hold on c.held outlasts its wait, after the line that it waits.
std::string lastLine(const Case& c) {
  const std::string held = c.held;
  const std::string inUse = ": File is in use by another program; ";
  const std::string noPair = "no new pair was written";
  const std::string leftover =
      "; the next run removes the files ending in .tmp and statics-clean.journal";
  const std::string op = c.heldAt.text();
  if (c.kill == nullptr) {
    if (op.rfind("remove", 0) == 0) return held + ": cannot be removed; the next run removes it";
    // The earlier data file, or the earlier index it would replace: the earlier pair is whole.
    if (held == "statics0_n.mul" || held == "staidx0_n.mul") return held + inUse + noPair;
    return held + inUse + noPair + leftover;  // a temporary, which the next run removes
  }
  if (held == "statics0_n.bak" && op.rfind("rename", 0) == 0) {
    return held + inUse +
           "staidx0_n.mul stands without its data file, which is kept as statics0_n.bak; the "
           "next run puts it back";
  }
  if (held == "statics0_n.bak") return held + inUse + "the new pair is in place";
  if (held == "statics0_n.mul" && c.earlier) {
    return held + inUse +
           "statics0_n.mul is the new data file, beside the earlier staidx0_n.mul; the next run "
           "puts the earlier one back from statics0_n.bak";
  }
  if (held == "statics0_n.mul") {
    return held + inUse +
           "statics0_n.mul is a new data file without its index; the next run removes it";
  }
  if (held == "statics-clean.journal") {
    return held + inUse + noPair + "; the next run removes statics-clean.journal";
  }
  return held + inUse + noPair + leftover;
}

TEST(HeldFiles, AHoldThatOutlastsTheWaitLeavesTheEarlierPairWholeOrSaysWhereItIs) {
  HoldWait shortWait;
  shortWait.boundMicros = 300000;
  shortWait.noticeAfterMicros = 100000;
  for (const Case& c : kCases) {
    SCOPED_TRACE(traceOf(c));
    TempDir dir;
    putInputs(dir, c.earlier);
    if (c.kill != nullptr) killAt(dir, *c.kill);
    HeldRun held = runHeld(dir, c.heldAt, c.held, 0, shortWait);
    ASSERT_NE(held.hold, nullptr);
    // Before the new pair stands, the run fails; once it stands, the run has succeeded.
    const bool succeeded = c.kill == nullptr && std::string(c.heldAt.verb) == "remove";
    EXPECT_EQ(held.run.exitStatus, succeeded ? 0 : 1);
    EXPECT_EQ(held.run.err, waitingLine(c.held, shortWait) + "statics-clean: " + lastLine(c) + "\n")
        << held.run.err;
    // The earlier pair is whole, or its data file waits as the backup, as the line says.
    if (c.earlier && !succeeded) {
      if (exists(dir.file("statics0_n.bak"))) {
        EXPECT_EQ(readFile(dir.file("statics0_n.bak")), "earlier data");
      } else {
        expectEarlierPair(dir);
      }
    }
    held.hold->release();
    const RunResult next = runIn(dir, Env::Default());
    EXPECT_EQ(next.exitStatus, 0) << next.err;
    EXPECT_EQ(next.err, "");
    expectResult(dir, {3});
    EXPECT_EQ(dir.names(), kCleanFolder);
  }
}

TEST(HeldFiles, TheExecutableWaitsOutABriefHoldAndPutsTheEarlierPairBackBeforeALongOne) {
  // A killed run's temporary, held from before the run starts, as a scanner holds a file it found
  // new: the executable's recovery puts the earlier data file back first, then waits, with the
  // wait it ships with.
  const Operation placeNewData = kPlaceNewData;
  {
    SCOPED_TRACE("a brief hold");
    TempDir dir;
    putInputs(dir, true);
    killAt(dir, placeNewData);
    Hold hold(dir, "statics0_n.mul.tmp", 1000);
    const RunResult run = runExe(kExe, dir.path());
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    expectOnlyWaitingLines(run.err, "statics0_n.mul.tmp");
    hold.release();
    expectResult(dir, {3});
    EXPECT_EQ(dir.names(), kCleanFolder);
  }
  {
    SCOPED_TRACE("a hold that outlasts the wait");
    TempDir dir;
    putInputs(dir, true);
    killAt(dir, placeNewData);
    Hold hold(dir, "statics0_n.mul.tmp", 0);
    const RunResult run = runExe(kExe, dir.path());
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.err, waitingLine("statics0_n.mul.tmp") +
                           diagnosticLine("statics0_n.mul.tmp",
                                          "File is in use by another program; no new pair was "
                                          "written; the next run removes the files ending in "
                                          ".tmp and statics-clean.journal"));
    expectEarlierPair(dir);
    hold.release();
    const RunResult next = runExe(kExe, dir.path());
    EXPECT_EQ(next.exitStatus, 0) << next.err;
    EXPECT_EQ(next.err, "");
    expectResult(dir, {3});
    EXPECT_EQ(dir.names(), kCleanFolder);
  }
}

}  // namespace
}  // namespace statics_clean
