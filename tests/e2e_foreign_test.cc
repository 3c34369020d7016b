// The executable in a folder as users leave it: things under the tool's names that it did not put
// there, and on Windows earlier outputs or leftovers that are read-only or held open by another
// program. In
// every case the run ends with exit status 1 and one line naming what it found, and the folder is
// exactly as it was, down to the bytes; once the thing is taken away, the next run succeeds.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "commit/hold_wait.h"
#include "commit/outcomes.h"
#include "diagnostics.h"
#include "support/fixtures.h"
#include "support/pair_builder.h"
#include "support/process.h"

namespace statics_clean {
namespace {

namespace fs = std::filesystem;

const std::string kExe = STATICS_CLEAN_EXE;

std::string inputData() {
  std::string data;
  for (uint16_t i = 0; i < 20; ++i) data += recordBytes(i % 4, i);
  return data;
}

void putInputsAndEarlierPair(const TempDir& dir) {
  writeFile(dir.file("staidx0.mul"), indexBytes({{0, 70, 1}, {-1, 0, 2}, {70, 70, 3}}));
  writeFile(dir.file("statics0.mul"), inputData());
  writeFile(dir.file("todelete.txt"), "1\n");
  putEarlierPair(dir);
}

struct Case {
  const char* what;
  std::function<bool(const TempDir&)> put;  // false where the platform cannot make it
  std::string err;
  std::function<void(const TempDir&)> takeAway;
};

void removeAll(const TempDir& dir, const char* name) {
  std::error_code ec;
  fs::remove_all(dir.file(name), ec);
}

TEST(ExecutableInAForeignFolder, TouchesNothingThatIsNotItsOwnAndSaysWhatToDo) {
  const std::string notAFile = ", not a file this tool wrote";
  std::vector<Case> cases = {
      {"a directory under the temporary index's name, with an earlier pair",
       [](const TempDir& d) { return fs::create_directory(d.file("staidx0_n.mul.tmp")); },
       foreignRefusal("staidx0_n.mul.tmp", "is a directory" + notAFile),
       [](const TempDir& d) { removeAll(d, "staidx0_n.mul.tmp"); }},
      {"a copy of the earlier index as a stray temporary index, and no data file",
       [](const TempDir& d) {
         writeFile(d.file("staidx0_n.mul.tmp"), "earlier index");
         fs::remove(d.file("statics0.mul"));
         return true;
       },
       foreignRefusal("staidx0_n.mul.tmp", "is not a file this tool wrote"),
       [](const TempDir& d) {
         removeAll(d, "staidx0_n.mul.tmp");
         writeFile(d.file("statics0.mul"), inputData());
       }},
      {"a directory holding a file under the new data file's name",
       [](const TempDir& d) {
         fs::remove(d.file("statics0_n.mul"));
         fs::create_directory(d.file("statics0_n.mul"));
         writeFile(d.file("statics0_n.mul/notes.txt"), "mine");
         return true;
       },
       foreignRefusal("statics0_n.mul", "is a directory" + notAFile),
       [](const TempDir& d) { removeAll(d, "statics0_n.mul"); }},
      {"a stray backup",
       [](const TempDir& d) {
         writeFile(d.file("statics0_n.bak"), "somebody's backup");
         return true;
       },
       foreignRefusal("statics0_n.bak", "is not a file this tool wrote"),
       [](const TempDir& d) { removeAll(d, "statics0_n.bak"); }},
      {"a journal of somebody else's",
       [](const TempDir& d) {
         writeFile(d.file("statics-clean.journal"), "my own journal\n");
         return true;
       },
       foreignRefusal("statics-clean.journal", "is not a file this tool wrote"),
       [](const TempDir& d) { removeAll(d, "statics-clean.journal"); }},
      // A run writes its journal's first line, and makes it durable, before it creates any
      // temporary: a journal without it vouches for none, and the user's file stays.
      {"an empty journal beside a temporary data file of somebody else's",
       [](const TempDir& d) {
         writeFile(d.file("statics-clean.journal"), "");
         writeFile(d.file("statics0_n.mul.tmp"), "somebody's data");
         return true;
       },
       foreignRefusal("statics0_n.mul.tmp", "is not a file this tool wrote"),
       [](const TempDir& d) { removeAll(d, "statics0_n.mul.tmp"); }},
      {"a journal of 12 zero bytes beside a temporary index of somebody else's",
       [](const TempDir& d) {
         writeFile(d.file("statics-clean.journal"), std::string(12, '\0'));
         writeFile(d.file("staidx0_n.mul.tmp"), "somebody's index");
         return true;
       },
       foreignRefusal("staidx0_n.mul.tmp", "is not a file this tool wrote"),
       [](const TempDir& d) { removeAll(d, "staidx0_n.mul.tmp"); }},
      {"a lock file with something in it",
       [](const TempDir& d) {
         writeFile(d.file("statics-clean.lock"), "do not remove");
         return true;
       },
       foreignRefusal("statics-clean.lock", "is not a file this tool wrote"),
       [](const TempDir& d) { removeAll(d, "statics-clean.lock"); }},
#ifndef _WIN32
      {"a symbolic link under the backup's name",
       [](const TempDir& d) {
         writeFile(d.file("elsewhere"), "somebody's file");
         return ::symlink("elsewhere", d.file("statics0_n.bak").c_str()) == 0;
       },
       foreignRefusal("statics0_n.bak", "is a symbolic link" + notAFile),
       [](const TempDir& d) { removeAll(d, "statics0_n.bak"); }},
      {"a FIFO under the temporary data file's name",
       [](const TempDir& d) { return ::mkfifo(d.file("statics0_n.mul.tmp").c_str(), 0600) == 0; },
       foreignRefusal("statics0_n.mul.tmp", "is a device or a pipe" + notAFile),
       [](const TempDir& d) { removeAll(d, "statics0_n.mul.tmp"); }},
      {"a FIFO under the lock's name",
       [](const TempDir& d) { return ::mkfifo(d.file("statics-clean.lock").c_str(), 0600) == 0; },
       foreignRefusal("statics-clean.lock", "is a device or a pipe" + notAFile),
       [](const TempDir& d) { removeAll(d, "statics-clean.lock"); }},
      {"a symbolic link under the new index's name",
       [](const TempDir& d) {
         fs::remove(d.file("staidx0_n.mul"));
         writeFile(d.file("elsewhere"), "somebody's index");
         return ::symlink("elsewhere", d.file("staidx0_n.mul").c_str()) == 0;
       },
       foreignRefusal("staidx0_n.mul", "is a symbolic link" + notAFile),
       [](const TempDir& d) { removeAll(d, "staidx0_n.mul"); }},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    putInputsAndEarlierPair(dir);
    ASSERT_TRUE(c.put(dir));
    const std::string before = snapshot(dir);
    for (int run = 0; run < 2; ++run) {  // and again: nothing a run leaves makes the next differ
      RunResult refused = runExe(kExe, dir.path());
      EXPECT_EQ(refused.exitStatus, 1);
      EXPECT_EQ(refused.out, "");
      EXPECT_EQ(refused.err, c.err);
      EXPECT_EQ(snapshot(dir), before);
    }
    c.takeAway(dir);
    RunResult next = runExe(kExe, dir.path());
    EXPECT_EQ(next.exitStatus, 0) << next.err;
    EXPECT_NE(next.out.find("items deleted!\n"), std::string::npos);
    std::vector<std::string> names = dir.names();
    names.erase(std::remove(names.begin(), names.end(), "elsewhere"), names.end());
    EXPECT_EQ(names, kCleanFolder);
  }
}

#ifdef _WIN32
TEST(ExecutableInAForeignFolder, AReadOnlyFileIsRefusedUntilItsAttributeIsCleared) {
  // Windows refuses to replace or remove a read-only file, which the tool would otherwise find
  // out half way through (and Wine does not always refuse): an earlier output, or a journal or
  // lock file copied from a disc or an archive, is refused at the start, and left as it is.
  const std::string output =
      "is read-only; nothing was done (clear its read-only attribute, or move it away, and run "
      "again)";
  const std::string leftover =
      "is read-only; nothing was done (clear its read-only attribute and run again)";
  struct Case {
    const char* name;
    const char* contents;  // written first, where the name holds nothing yet
    std::string what;
  };
  const Case cases[] = {{"statics0_n.mul", nullptr, output},
                        {"staidx0_n.mul", nullptr, output},
                        {"statics-clean.journal", "statics-clean", leftover},
                        {"statics-clean.lock", "", leftover}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    putInputsAndEarlierPair(dir);
    if (c.contents != nullptr) writeFile(dir.file(c.name), c.contents);
    const std::wstring path = win32Path(dir.file(c.name));
    ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
    const std::string before = snapshot(dir);
    RunResult run = runExe(kExe, dir.path());
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.err, diagnosticLine(c.name, c.what));
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(snapshot(dir), before);
    EXPECT_NE(GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
    ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL));
    run = runExe(kExe, dir.path());
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(dir.names(), kCleanFolder);
  }
}

TEST(ExecutableInAForeignFolder, AnEarlierOutputHeldByAnotherProgramIsNamedAndKept) {
  // A viewer showing the last result, opened sharing reading only: the run waits for it, as for a
  // scanner's look at the file, and then says so.
  for (const char* name : {"statics0_n.mul", "staidx0_n.mul"}) {
    SCOPED_TRACE(name);
    TempDir dir;
    putInputsAndEarlierPair(dir);
    HANDLE viewer = CreateFileW(win32Path(dir.file(name)).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(viewer, INVALID_HANDLE_VALUE);
    const std::string before = snapshot(dir);
    RunResult run = runExe(kExe, dir.path());
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.err, diagnosticLine(name, waitingForAnotherProgram(HoldWait().boundMicros)) +
                           "statics-clean: " + std::string(name) +
                           ": is in use by another program; nothing was done (close that "
                           "program and run again)\n");
    EXPECT_EQ(snapshot(dir), before);
    CloseHandle(viewer);
    run = runExe(kExe, dir.path());
    EXPECT_EQ(run.exitStatus, 0) << run.err;
  }
}
#endif

}  // namespace
}  // namespace statics_clean
