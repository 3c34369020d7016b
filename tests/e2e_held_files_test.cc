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

#include <csignal>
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
// milliseconds, or, with 0, until release(); held as how says (hold_file.cc: "scan", the way a
// virus scanner holds a file, "share-delete", "map" or "write"). The program runs in a folder of
// its own.
class Hold {
 public:
  Hold(const TempDir& dir, const std::string& name, int holdMs, const std::string& how = "scan")
      : exe_(kHoldFile, home_.path(), RunningExe::Output::kDrained, RunningExe::Errors::kOwnFile,
             {windowsPath(dir.file(name)),
              holdMs > 0 ? std::to_string(holdMs) : std::string("until-stdin-ends"), how}) {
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
  TempDir home_;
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

// ---- Holds that other programs take in their own ways ----

// The names in dir, without those of files removed while another program held them, which wait
// under a name of their own ("statics0_n.bak.deleted-1A2B3C4D") for that program to let go.
std::vector<std::string> namesOfTheTools(const TempDir& dir) {
  std::vector<std::string> names;
  for (const std::string& name : dir.names()) {
    if (name.find(".deleted-") == std::string::npos) names.push_back(name);
  }
  return names;
}

// The executable started in dir, its standard error apart, so that a test can wait for a line of
// it while it runs.
class RunningTool {
 public:
  explicit RunningTool(const TempDir& dir)
      : exe_(kExe, dir.path(), RunningExe::Output::kDrained, RunningExe::Errors::kOwnFile) {}
  // Waits until the run says that it waits for another program to let go of held.
  void waitUntilWaitingFor(const std::string& held) {
    waitUntil(
        exe_, [&] { return has(exe_.errorsSoFar(), waitingLine(held)); },
        "the run's wait for " + held);
  }
  RunningExe& exe() { return exe_; }
  RunResult finish() { return exe_.finish(); }

 private:
  RunningExe exe_;
};

TEST(HeldFiles, AFileRemovedWhileAnotherProgramHoldsItSharingDeleteLeavesNoNameOfTheTools) {
  // Where a removed file keeps its name until the last program that has it open lets go (FAT,
  // exFAT, network shares, Wine), the name would stand in the next run's way as a file no journal
  // names.
  {
    SCOPED_TRACE("the earlier data file, which the commit moves aside and removes");
    TempDir dir;
    putInputs(dir, true);
    Hold viewer(dir, "statics0_n.mul", 0, "share-delete");
    const RunResult run = runExe(kExe, dir.path());
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.err, "");
    expectResult(dir, {3});
    EXPECT_EQ(namesOfTheTools(dir), kCleanFolder);
    // A second run at once finds nothing in its way.
    const RunResult next = runExe(kExe, dir.path());
    EXPECT_EQ(next.exitStatus, 0) << next.err;
    EXPECT_EQ(next.err, "");
    viewer.release();
    EXPECT_EQ(dir.names(), kCleanFolder);
  }
  {
    SCOPED_TRACE("a temporary of a run stopped once it had written it");
    TempDir dir;
    putInputs(dir, true);
    std::unique_ptr<Hold> client;
    volatile std::sig_atomic_t stop = 0;
    FaultEnv watched(Env::Default());
    watched.watch([&](const std::string& op) {
      if (client == nullptr && op == "create " + dir.file("staidx0_n.mul.tmp")) {
        client.reset(new Hold(dir, "statics0_n.mul.tmp", 0, "share-delete"));
        stop = 1;
      }
    });
    RunOptions options;
    options.folder = dir.path();
    options.interrupted = &stop;
    const RunResult run = runToolIn(&watched, options);
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.err, "statics-clean: interrupted; no new pair was written\n");
    expectEarlierPair(dir);
    EXPECT_EQ(namesOfTheTools(dir), kCleanFolder);
    const RunResult next = runExe(kExe, dir.path());
    EXPECT_EQ(next.exitStatus, 0) << next.err;
    EXPECT_EQ(next.err, "");
    client->release();
    expectResult(dir, {3});
    EXPECT_EQ(dir.names(), kCleanFolder);
  }
}

// An earlier output of which a viewer has mapped a view into memory, holding no handle on it: the
// index cannot be replaced, nor the data file removed once the commit has moved it aside.
struct MappedCase {
  const char* mapped;
  const char* waitedFor;  // the name the file has when the run meets the hold
  bool succeedsAnyway;    // the new pair stands before the run meets it
  std::string lastLine;   // once the hold has outlasted the wait
};

const MappedCase kMappedCases[] = {
    {"staidx0_n.mul", "staidx0_n.mul", false,
     "staidx0_n.mul: File is in use by another program; no new pair was written"},
    {"statics0_n.mul", "statics0_n.bak", true,
     "statics0_n.bak: cannot be removed; the next run removes it"},
};

TEST(HeldFiles, AnEarlierOutputAViewerHasMappedIsWaitedForAsHeld) {
  for (const MappedCase& c : kMappedCases) {
    SCOPED_TRACE(std::string(c.mapped) + " mapped");
    {
      SCOPED_TRACE("let go while the run waits");
      TempDir dir;
      putInputs(dir, true);
      Hold viewer(dir, c.mapped, 0, "map");
      RunningTool tool(dir);
      tool.waitUntilWaitingFor(c.waitedFor);
      viewer.release();
      const RunResult run = tool.finish();
      EXPECT_EQ(run.exitStatus, 0) << run.err;
      EXPECT_EQ(run.err, waitingLine(c.waitedFor));
      expectResult(dir, {3});
      EXPECT_EQ(dir.names(), kCleanFolder);
    }
    {
      SCOPED_TRACE("held past the wait");
      TempDir dir;
      putInputs(dir, true);
      Hold viewer(dir, c.mapped, 0, "map");
      const RunResult run = runExe(kExe, dir.path());
      EXPECT_EQ(run.exitStatus, c.succeedsAnyway ? 0 : 1);
      EXPECT_EQ(run.err, waitingLine(c.waitedFor) + "statics-clean: " + c.lastLine + "\n");
      if (!c.succeedsAnyway) expectEarlierPair(dir);
      viewer.release();
      const RunResult next = runExe(kExe, dir.path());
      EXPECT_EQ(next.exitStatus, 0) << next.err;
      EXPECT_EQ(next.err, "");
      expectResult(dir, {3});
      EXPECT_EQ(dir.names(), kCleanFolder);
    }
  }
}

TEST(HeldFiles, AListOpenForWritingInItsEditorIsReadAndAMapFileOpenForWritingIsNot) {
  // The list is read through at the start; a map file is read over the whole pass, and a writer
  // meanwhile could give it a mix of two states of the file.
  {
    SCOPED_TRACE("the list");
    TempDir dir;
    putInputs(dir, true);
    Hold editor(dir, "todelete.txt", 0, "write");
    const RunResult run = runExe(kExe, dir.path());
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.err, "");
    editor.release();
    expectResult(dir, {3});
    EXPECT_EQ(dir.names(), kCleanFolder);
  }
  for (const char* map : {"staidx0.mul", "statics0.mul"}) {
    SCOPED_TRACE(map);
    TempDir dir;
    putInputs(dir, true);
    Hold editor(dir, map, 0, "write");
    const RunResult run = runExe(kExe, dir.path());
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.err, diagnosticLine(map,
                                      "File is in use by another program; no new pair was "
                                      "written"));
    editor.release();
    expectEarlierPair(dir);
    EXPECT_EQ(dir.names(), kCleanFolder);
  }
}

TEST(HeldFiles, AnEarlierOutputHeldAsTheRunStartsIsWaitedOut) {
  // A scanner or a sync client that looks at the last result as the run starts a moment after it.
  TempDir dir;
  putInputs(dir, true);
  Hold scanner(dir, "statics0_n.mul", 0);
  RunningTool tool(dir);
  tool.waitUntilWaitingFor("statics0_n.mul");
  scanner.release();
  const RunResult run = tool.finish();
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.err, waitingLine("statics0_n.mul"));
  expectResult(dir, {3});
  EXPECT_EQ(dir.names(), kCleanFolder);
}

TEST(HeldFiles, AStopDuringAWaitEndsTheRunAtOnceAsAnyStopDoes) {
  // Ctrl-C, and the console window closed, after which Windows gives the process a few seconds.
  for (const DWORD event :
       {static_cast<DWORD>(CTRL_C_EVENT), static_cast<DWORD>(CTRL_CLOSE_EVENT)}) {
    SCOPED_TRACE(event == CTRL_C_EVENT ? "Ctrl-C" : "closed");
    TempDir dir;
    putInputs(dir, true);
    Hold scanner(dir, "statics0_n.mul", 0);
    RunningTool tool(dir);
    tool.waitUntilWaitingFor("statics0_n.mul");
    ASSERT_TRUE(tool.exe().sendConsoleEvent(event)) << GetLastError();
    // The hold stays until the run has ended: the wait was cut short, not outlasted.
    const RunResult run = tool.finish();
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.err, waitingLine("statics0_n.mul") +
                           "statics-clean: statics0_n.mul: interrupted; no new pair was written\n");
    expectEarlierPair(dir);
    EXPECT_EQ(dir.names(), kCleanFolder);
    scanner.release();
  }
}

}  // namespace
}  // namespace statics_clean
