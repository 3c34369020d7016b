// The folder a run works in, chosen on the platform's real file system with the program's own
// folder stood in for, and the run in a folder that does not hold the map, which creates nothing.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "file_names.h"
#include "run_folder.h"
#include "support/exe_fixtures.h"
#include "support/fault_env.h"
#include "support/fixtures.h"
#include "support/mem_env.h"
#include "support/process.h"
#include "support/tool_run.h"
#include "util/env.h"

namespace statics_clean {
namespace {

namespace fs = std::filesystem;

// The platform's Env, with the program's file in a folder of the test's choosing.
class ProgramIn : public EnvWrapper {
 public:
  explicit ProgramIn(std::string folder) : EnvWrapper(Env::Default()), folder_(std::move(folder)) {}
  std::string programFolder() override { return folder_; }

 private:
  std::string folder_;
};

// The test process works in folder while this lives.
class WorkingIn {
 public:
  explicit WorkingIn(const std::string& folder) : before_(fs::current_path()) {
    fs::current_path(fs::u8path(folder));
  }
  ~WorkingIn() { fs::current_path(before_); }

 private:
  fs::path before_;
};

// What a folder holds: nothing, one of the inputs, both, or a folder under the index's name.
enum class Holds { kNothing, kIndex, kData, kPair, kFolderAsIndex };

void put(const TempDir& dir, Holds holds) {
  if (holds == Holds::kIndex || holds == Holds::kPair) writeFile(dir.file(kIndexFileName), "");
  if (holds == Holds::kData || holds == Holds::kPair) writeFile(dir.file(kDataFileName), "");
  if (holds == Holds::kFolderAsIndex) fs::create_directory(fs::u8path(dir.file(kIndexFileName)));
  writeFile(dir.file(kListFileName), "1\n");  // the list alone makes no map folder
}

TEST(RunFolder, WithNothingNamedTheWorkingFolderOrElseTheProgramsOneThatHoldsTheMap) {
  enum class Program { kElsewhere, kTheWorkingFolder, kUnknown };
  struct Case {
    const char* what;
    Holds working;
    Program program;
    Holds programHolds;
    bool inProgramFolder;  // the run works in the program's folder, and says so
  };
  const Case cases[] = {
      {"the map where it is started", Holds::kPair, Program::kElsewhere, Holds::kPair, false},
      {"the index alone where it is started", Holds::kIndex, Program::kElsewhere, Holds::kPair,
       false},
      {"the data file alone where it is started", Holds::kData, Program::kElsewhere, Holds::kPair,
       false},
      {"a folder under the index's name", Holds::kFolderAsIndex, Program::kElsewhere, Holds::kPair,
       false},
      {"started elsewhere, the map beside the program", Holds::kNothing, Program::kElsewhere,
       Holds::kPair, true},
      {"started elsewhere, a data file beside the program", Holds::kNothing, Program::kElsewhere,
       Holds::kData, true},
      {"no map anywhere", Holds::kNothing, Program::kElsewhere, Holds::kNothing, false},
      {"started where the program is, no map", Holds::kNothing, Program::kTheWorkingFolder,
       Holds::kNothing, false},
      {"the program's folder unknown", Holds::kNothing, Program::kUnknown, Holds::kNothing, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir working;
    TempDir program;
    put(working, c.working);
    put(program, c.programHolds);
    const std::string programFolder = c.program == Program::kElsewhere          ? program.path()
                                      : c.program == Program::kTheWorkingFolder ? working.path()
                                                                                : std::string();
    ProgramIn env(programFolder);
    WorkingIn in(working.path());
    RunFolder folder;
    ASSERT_TRUE(chooseRunFolder(&env, nullptr, &folder).ok());
    if (c.inProgramFolder) {
      EXPECT_EQ(folder.path, program.path());
      EXPECT_EQ(folder.said, "no map files in " + fullPathOf(working.path()) +
                                 "; working in the program's folder, " +
                                 fullPathOf(program.path()));
    } else {
      EXPECT_EQ(folder.path, ".");
      EXPECT_EQ(folder.said, "");
    }
  }
}

TEST(RunFolder, AFolderOrFileNamedIsWhereTheRunWorksMapOrNot) {
  // The map beside the program too: what is named comes first.
  TempDir program;
  put(program, Holds::kPair);
  ProgramIn env(program.path());
  TempDir working;
  put(working, Holds::kPair);
  fs::create_directory(fs::u8path(working.file("sub folder")));
  TempDir other;
  const std::string maps = other.file("maps \xC3\xA9t\xC3\xA9");  // "maps été"
  fs::create_directory(fs::u8path(maps));
  writeFile(maps + "/" + kListFileName, "1\n");
  writeFile(maps + "/" + kDataFileName, "");
  TempDir empty;
  const std::string said = "working in " + fullPathOf(maps);
  struct Case {
    std::string named;
    std::string path;  // the run's folder
    std::string said;
  };
  const Case cases[] = {
      {maps, maps, said},
      {maps + "/", maps + "/", "working in " + fullPathOf(maps + "/")},
      {maps + "/" + kListFileName, maps, said},
      {maps + "/" + kDataFileName, maps, said},  // a map file dropped onto the program
      {fullPathOf(maps + "/" + kListFileName), fullPathOf(maps), said},
      {empty.path(), empty.path(), "working in " + fullPathOf(empty.path())},
      {"sub folder", "sub folder", "working in " + fullPathOf(working.file("sub folder"))},
      // The working folder, however it is named: as with nothing named, without a word.
      {".", ".", ""},
      {working.path(), ".", ""},
      {fullPathOf(working.path()), ".", ""},
      {kListFileName, ".", ""},
      {working.file(kIndexFileName), ".", ""},
      {"sub folder/..", ".", ""},
  };
  WorkingIn in(working.path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.named);
    RunFolder folder;
    ASSERT_TRUE(chooseRunFolder(&env, &c.named, &folder).ok());
    EXPECT_EQ(folder.path, c.path);
    EXPECT_EQ(folder.said, c.said);
  }
}

TEST(RunFolder, WhatIsNamedAndDoesNotExistIsTheError) {
  TempDir working;
  ProgramIn env(working.path());
  WorkingIn in(working.path());
  for (const std::string& named :
       {std::string("nowhere"), working.file("nowhere/todelete.txt"), std::string()}) {
    SCOPED_TRACE(named);
    RunFolder folder;
    const Status s = chooseRunFolder(&env, &named, &folder);
    EXPECT_EQ(s.code(), Status::kNotFound);
    EXPECT_EQ(s.file(), named);
    EXPECT_EQ(s.reason(), "No such file or directory");
  }
}

TEST(RunFolder, AFailureToLookAtAnInputCountsAsTheMapThere) {
  // The run, taking it for the map folder, then says what is wrong with it in its own words.
  MemEnv files;
  FaultEnv env(&files);
  env.inject(FaultEnv::Mode::kFailOne, 1);
  EXPECT_TRUE(findMapFiles(&env, FileNames(".")).ok());
  EXPECT_EQ(env.log(), std::vector<std::string>{"stat staidx0.mul"});
  const Status missing = findMapFiles(&files, FileNames("."));
  EXPECT_EQ(missing.code(), Status::kNotFound);
  EXPECT_EQ(missing.file(), "staidx0.mul");
}

TEST(RunFolder, ARunWhereTheMapIsNotCreatesNothingAndSaysWhatARunFailingAtTheIndexSays) {
  // Its words are those of a run that took its lock there and failed to open the index: the
  // list's warnings first, then the folder it looked in. A journal and a temporary that a killed
  // run would have left are not looked at: recovery is for the map folder.
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;
  };
  const Case cases[] = {
      {"an empty folder", {}},
      {"a list with a line that is no ID", {{"todelete.txt", "1\nnone\n"}}},
      {"what a killed run leaves, without the map",
       {{"statics-clean.journal", "statics-clean journal 2\n"},
        {"statics0_n.mul.tmp", "partial"},
        {"staidx0_n.mul", "earlier index"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemEnv folder;
    for (const auto& file : c.files) folder.put(file.first, file.second);
    const std::string before = snapshot(folder);
    FaultEnv watched(&folder);
    RunOptions options;
    options.mapFiles = findMapFiles(&folder, FileNames("."));
    ASSERT_FALSE(options.mapFiles.ok());
    RunResult run = runToolIn(&watched, options);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.out, "");
    // The list read (and the misnamed lists looked for), and nothing else touched or even looked
    // at: no lock, no recovery.
    for (const std::string& op : watched.log()) {
      const std::string verb = op.substr(0, op.find(' '));
      EXPECT_TRUE(verb == "open" || verb == "read" || verb == "size" || verb == "seek") << op;
    }
    EXPECT_EQ(snapshot(folder), before);
    if (c.files.size() <= 1) {
      // The same words as a run that took the folder for the map folder, as the tool did before.
      MemEnv locked = folder;
      EXPECT_EQ(run.err, runToolIn(&locked).err);
    } else {
      EXPECT_EQ(run.err,
                "statics-clean: todelete.txt: No such file or directory; nothing will be deleted\n"
                "statics-clean: staidx0.mul: No such file or directory in /maps (start "
                "statics-clean in the folder of the map files); no new pair was written\n");
    }
  }
}

}  // namespace
}  // namespace statics_clean
