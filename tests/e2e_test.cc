// The built executable, run in a folder of files as a user runs it: its console output byte for
// byte, its exit status, the files it writes, and what it leaves when something goes wrong.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#endif

#include "console.h"
#include "support/fixtures.h"
#include "support/pair_builder.h"
#include "support/process.h"

namespace statics_clean {
namespace {

const std::string kExe = STATICS_CLEAN_EXE;

using Names = std::vector<std::string>;

// A small pair of 250 entries, some empty, with records of items 0 to 9.
struct SmallPair {
  std::string index;
  std::string data;
};

SmallPair smallPair() {
  std::vector<StaticIndexEntry> entries;
  std::string data;
  for (uint32_t i = 0; i < 250; ++i) {
    if (i % 10 == 5) {
      entries.push_back({-1, 0, 0});
      continue;
    }
    StaticIndexEntry e{static_cast<int32_t>(data.size()), 0, i};
    for (uint32_t r = 0; r < i % 6; ++r)
      data += recordBytes(static_cast<uint16_t>((i + r) % 10), i);
    e.length = static_cast<uint32_t>(data.size()) - static_cast<uint32_t>(e.offset);
    entries.push_back(e);
  }
  return {indexBytes(entries), data};
}

void putPair(const TempDir& dir, const SmallPair& pair) {
  writeFile(dir.file("staidx0.mul"), pair.index);
  writeFile(dir.file("statics0.mul"), pair.data);
}

// A folder as the tool names it when it says where it looked: its full path, as the system
// writes it.
std::string fullPathOf(const std::string& folder) {
#ifdef _WIN32
  std::string path = windowsPath(folder);
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
#else
  return std::filesystem::canonical(folder).string();
#endif
}

TEST(Executable, CleansThePairAndPrintsExactlyItsLines) {
  TempDir dir;
  SmallPair pair = smallPair();
  putPair(dir, pair);
  writeFile(dir.file("todelete.txt"), "3\r\n0x7\r\n");
  RunResult run = runExe(kExe, dir.path(), {{"--ignored", "args"}, "x\n"});
  ReferenceResult expected = referenceClean(pair.index, pair.data, {3, 7});
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, "\r0.00 %\r40.00 %\r80.00 %\r100.00 %\n" + std::to_string(expected.deleted) +
                         " items deleted!\n");
  EXPECT_GT(expected.deleted, 0);
  EXPECT_TRUE(readFile(dir.file("staidx0_n.mul")) == expected.index);
  EXPECT_TRUE(readFile(dir.file("statics0_n.mul")) == expected.data);
  EXPECT_EQ(dir.names(), kCleanFolder);
  // The inputs are only read.
  EXPECT_TRUE(readFile(dir.file("staidx0.mul")) == pair.index);
  EXPECT_TRUE(readFile(dir.file("statics0.mul")) == pair.data);
}

#ifdef _WIN32
TEST(Executable, OnWindowsRedirectedLinesEndInCrLfToo) {
  TempDir dir;
  writeFile(dir.file("staidx0.mul"), "");
  writeFile(dir.file("statics0.mul"), "");
  ExeOptions options;
  options.rawLineEnds = true;
  RunResult run = runExe(kExe, dir.path(), options);
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.out, "\r100.00 %\r\n0 items deleted!\r\n");
  EXPECT_EQ(run.err,
            "statics-clean: todelete.txt: No such file or directory; nothing will be deleted\r\n");
}
#endif

TEST(Executable, AnEmptyIndexGivesAnEmptyPair) {
  TempDir dir;
  writeFile(dir.file("staidx0.mul"), "");
  writeFile(dir.file("statics0.mul"), recordBytes(1, 1));
  writeFile(dir.file("todelete.txt"), "1\n");
  RunResult run = runExe(kExe, dir.path());
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.out, "\r100.00 %\n0 items deleted!\n");
  // No block was read, so no record of the listed item was found.
  EXPECT_EQ(run.err,
            "statics-clean: todelete.txt:1: no record of item 0x0001 was found; nothing was "
            "deleted for it\n");
  EXPECT_EQ(readFile(dir.file("staidx0_n.mul")), "");
  EXPECT_EQ(readFile(dir.file("statics0_n.mul")), "");
}

TEST(Executable, WarnsOfAMissingListOrBadLinesAndStillRuns) {
  TempDir dir;
  SmallPair pair = smallPair();
  putPair(dir, pair);
  RunResult run = runExe(kExe, dir.path());
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.err,
            "statics-clean: todelete.txt: No such file or directory; nothing will be deleted\n");
  EXPECT_EQ(run.out.substr(run.out.size() - 17), "0 items deleted!\n");
  EXPECT_TRUE(readFile(dir.file("statics0_n.mul")) == pair.data);

  writeFile(dir.file("todelete.txt"), "1\n\nnone\n-1\n2\n");
  run = runExe(kExe, dir.path());
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.err,
            "statics-clean: todelete.txt:3: \"none\" is not an item ID (0 to FFFF); line ignored\n"
            "statics-clean: todelete.txt:4: \"-1\" is not an item ID (0 to FFFF); line ignored\n");
  ReferenceResult expected = referenceClean(pair.index, pair.data, {1, 2});
  EXPECT_TRUE(readFile(dir.file("statics0_n.mul")) == expected.data);
}

TEST(Executable, WarnsOfLinesReadOnlyInPartAndSkipsCommentLinesWithTheSameResult) {
  TempDir dir;
  SmallPair pair = smallPair();
  putPair(dir, pair);
  writeFile(dir.file("todelete.txt"),
            "# the items to remove\r\n"
            "3-5\r\n"
            "1,2, 0x9\r\n"
            "   6 8\r\n"
            "7 bead\r\n"
            "4 tree\r\n"
            "5th row\r\n"
            "2/9\r\n"
            "4\xE2\x80\x93"
            "8\r\n"
            "  ; 8\r\n"
            "// 0\r\n");
  RunResult run = runExe(kExe, dir.path());
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.err,
            "statics-clean: todelete.txt:2: only 0x0003 is read from this line (\"3-5\"); put "
            "each ID on a line of its own, and a note after \"#\"\n"
            "statics-clean: todelete.txt:3: only 0x0001 is read from this line (\"1,2, 0x9\"); "
            "put each ID on a line of its own, and a note after \"#\"\n"
            "statics-clean: todelete.txt:4: only 0x0006 is read from this line (\"   6 8\"); put "
            "each ID on a line of its own, and a note after \"#\"\n"
            "statics-clean: todelete.txt:5: only 0x0007 is read from this line (\"7 bead\"); put "
            "each ID on a line of its own, and a note after \"#\"\n"
            "statics-clean: todelete.txt:7: 0x0005 is read from a word (\"5th row\"); put \"#\" "
            "before a line that is not an ID, and write an ID in one case, apart from its note\n"
            "statics-clean: todelete.txt:8: only 0x0002 is read from this line (\"2/9\"); put "
            "each ID on a line of its own, and a note after \"#\"\n"
            "statics-clean: todelete.txt:9: only 0x0004 is read from this line "
            "(\"4\\xE2\\x80\\x938\"); put each ID on a line of its own, and a note after \"#\"\n");
  // The first ID of each line, as before: the same count and the same pair.
  ReferenceResult expected = referenceClean(pair.index, pair.data, {3, 1, 6, 7, 4, 5, 2, 4});
  EXPECT_EQ(run.out, "\r0.00 %\r40.00 %\r80.00 %\r100.00 %\n" + std::to_string(expected.deleted) +
                         " items deleted!\n");
  EXPECT_TRUE(readFile(dir.file("staidx0_n.mul")) == expected.index);
  EXPECT_TRUE(readFile(dir.file("statics0_n.mul")) == expected.data);
  EXPECT_EQ(dir.names(), kCleanFolder);
}

TEST(Executable, NamesTheListedItemsThatDeletedNothingAfterTheCount) {
  TempDir dir;
  SmallPair pair = smallPair();
  putPair(dir, pair);
  writeFile(dir.file("todelete.txt"), "3\r\n1234\r\nnone\r\n3\r\n1234\r\n");
  RunResult run = runExe(kExe, dir.path());
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.err,
            "statics-clean: todelete.txt:3: \"none\" is not an item ID (0 to FFFF); line ignored\n"
            "statics-clean: todelete.txt:2: no record of item 0x1234 was found; nothing was "
            "deleted for it\n");
  // The console and the pair are those of a list of the found item alone.
  ReferenceResult expected = referenceClean(pair.index, pair.data, {3});
  EXPECT_EQ(run.out, "\r0.00 %\r40.00 %\r80.00 %\r100.00 %\n" + std::to_string(expected.deleted) +
                         " items deleted!\n");
  EXPECT_TRUE(readFile(dir.file("staidx0_n.mul")) == expected.index);
  EXPECT_TRUE(readFile(dir.file("statics0_n.mul")) == expected.data);
}

TEST(Executable, FailuresPrintOneErrorLeaveTheEarlierPairAndExitOne) {
  SmallPair pair = smallPair();
  std::string pastEnd =
      pair.index + indexBytes({{0, static_cast<uint32_t>(pair.data.size()) + 1, 0}});
  struct Case {
    const char* name;
    bool index, data, list;
    std::string indexBytes;
    std::string dataBytes;
    std::string err;
  };
  const Case cases[] = {
      {"nothing present", false, false, false, "", "",
       "statics-clean: todelete.txt: No such file or directory; nothing will be deleted\n"
       "statics-clean: staidx0.mul: No such file or directory in {folder} (start statics-clean "
       "in the folder of the map files)\n"},
      {"13-byte index", true, true, true, std::string(13, 'x'), pair.data,
       "statics-clean: staidx0.mul: size 13 is not a multiple of 12\n"},
      {"no data file", true, false, true, pair.index, "",
       "statics-clean: statics0.mul: No such file or directory in {folder} (start statics-clean "
       "in the folder of the map files)\n"},
      {"an entry past the end", true, true, true, pastEnd, pair.data,
       "statics-clean: staidx0.mul: entry 250 (offset 0, length " +
           std::to_string(pair.data.size() + 1) + ") lies outside statics0.mul (" +
           std::to_string(pair.data.size()) + " bytes)\n"},
      {"empty data file under entries", true, true, true, pair.index, "",
       "statics-clean: staidx0.mul: entry 1 (offset 0, length 7) lies outside statics0.mul (0 "
       "bytes)\n"},
  };
  for (const Case& c : cases) {
    for (bool earlier : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (earlier ? ", earlier pair present" : ""));
      TempDir dir;
      if (c.index) writeFile(dir.file("staidx0.mul"), c.indexBytes);
      if (c.data) writeFile(dir.file("statics0.mul"), c.dataBytes);
      if (c.list) writeFile(dir.file("todelete.txt"), "1\n");
      if (earlier) putEarlierPair(dir);
      Names before = dir.names();
      RunResult run = runExe(kExe, dir.path(), {{}, "\n"});
      EXPECT_EQ(run.exitStatus, 1);
      EXPECT_EQ(run.out, "");
      std::string err = c.err;
      const size_t folder = err.find("{folder}");
      if (folder != std::string::npos) err.replace(folder, 8, fullPathOf(dir.path()));
      EXPECT_EQ(run.err, err);
      EXPECT_EQ(dir.names(), before);
      if (earlier) expectEarlierPair(dir);
    }
  }
}

// A folder whose inputs are the pair a run wrote, put in service by links as a user might: that
// run's outputs stay where they are, the originals are gone.
void putInputsLinkedToOutputs(const TempDir& dir) {
  putPair(dir, smallPair());
  writeFile(dir.file("todelete.txt"), "3\n");
  ASSERT_EQ(runExe(kExe, dir.path()).exitStatus, 0);
  std::remove(dir.file("staidx0.mul").c_str());
  std::remove(dir.file("statics0.mul").c_str());
}

TEST(Executable, AnInputThatIsASymbolicLinkToAnOutputIsRefusedBeforeAnythingIsWritten) {
  namespace fs = std::filesystem;
  // Each way leads to an output: by its name, by its full path, and through a link elsewhere.
  struct Case {
    const char* name;
    bool indexLinked;
    bool dataLinked;
    bool byFullPath;
    bool throughAnotherLink;
    std::string err;
  };
  const Case cases[] = {
      {"both inputs, by name", true, true, false, false,
       "staidx0.mul: is a symbolic link to staidx0_n.mul"},
      {"the data file, by its full path", false, true, true, false,
       "statics0.mul: is a symbolic link to statics0_n.mul"},
      {"the index, through a link in another folder", true, false, true, true,
       "staidx0.mul: is a symbolic link to staidx0_n.mul"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir, elsewhere;
    ASSERT_NO_FATAL_FAILURE(putInputsLinkedToOutputs(dir));
    for (const char* input : {"staidx0.mul", "statics0.mul"}) {
      const bool linked = input == std::string("staidx0.mul") ? c.indexLinked : c.dataLinked;
      std::string output = input == std::string("staidx0.mul") ? "staidx0_n.mul" : "statics0_n.mul";
      if (!linked) {
        fs::copy_file(dir.file(output), dir.file(input));
        continue;
      }
      fs::path target = output;
      if (c.byFullPath) target = fs::absolute(dir.file(output));
      if (c.throughAnotherLink) {
        std::error_code ec;
        fs::create_symlink(target, elsewhere.file("hop"), ec);
        if (ec) GTEST_SKIP() << "symbolic links cannot be made here: " << ec.message();
        target = fs::absolute(elsewhere.file("hop"));
      }
      std::error_code ec;
      fs::create_symlink(target, dir.file(input), ec);
      if (ec) GTEST_SKIP() << "symbolic links cannot be made here: " << ec.message();
    }
    const std::string before = snapshot(dir);
    RunResult run = runExe(kExe, dir.path());
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "statics-clean: " + c.err +
                           ", which this tool replaces; nothing was done (put a copy of the file "
                           "there instead of a link, and run again)\n");
    EXPECT_EQ(snapshot(dir), before);
  }
}

TEST(Executable, AnInputThatIsAHardLinkToAnOutputKeepsItsFile) {
  // A rename replaces the output's name; the input keeps the file it names, so the run is safe.
  TempDir dir;
  ASSERT_NO_FATAL_FAILURE(putInputsLinkedToOutputs(dir));
  const std::string index = readFile(dir.file("staidx0_n.mul"));
  const std::string data = readFile(dir.file("statics0_n.mul"));
  std::error_code ec;
  std::filesystem::create_hard_link(dir.file("staidx0_n.mul"), dir.file("staidx0.mul"), ec);
  if (!ec) {
    std::filesystem::create_hard_link(dir.file("statics0_n.mul"), dir.file("statics0.mul"), ec);
  }
  if (ec) GTEST_SKIP() << "hard links cannot be made here: " << ec.message();
  writeFile(dir.file("todelete.txt"), "4\n");
  RunResult run = runExe(kExe, dir.path());
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(readFile(dir.file("staidx0.mul")) == index);
  EXPECT_TRUE(readFile(dir.file("statics0.mul")) == data);
  const ReferenceResult expected = referenceClean(index, data, {4});
  EXPECT_GT(expected.deleted, 0);
  EXPECT_TRUE(readFile(dir.file("staidx0_n.mul")) == expected.index);
  EXPECT_TRUE(readFile(dir.file("statics0_n.mul")) == expected.data);
  EXPECT_EQ(dir.names(), kCleanFolder);
}

TEST(Executable, InputsThatAreDirectoriesAreErrors) {
  for (const char* name : {"todelete.txt", "staidx0.mul", "statics0.mul"}) {
    SCOPED_TRACE(name);
    TempDir dir;
    putPair(dir, smallPair());
    writeFile(dir.file("todelete.txt"), "1\n");
    std::remove(dir.file(name).c_str());
    std::filesystem::create_directory(dir.file(name));
    putEarlierPair(dir);
    RunResult run = runExe(kExe, dir.path());
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "statics-clean: " + std::string(name) + ": Is a directory\n");
    expectEarlierPair(dir);
    EXPECT_EQ(dir.names(), kCleanFolder);
  }
}

TEST(Executable, AMisnamedListIsPointedOutAndNothingIsDeleted) {
  // Windows hides known extensions: a list made there as "todelete.txt" is often
  // "todelete.txt.txt", and one made as "todelete" lacks its ".txt".
  struct Case {
    std::vector<std::string> files;
    std::vector<std::string> folders;
    std::string hint;
  };
  const Case cases[] = {
      {{"todelete.txt.txt"}, {}, " (there is a todelete.txt.txt here: rename it to todelete.txt)"},
      {{"todelete"}, {}, " (there is a todelete here: rename it to todelete.txt)"},
      {{"todelete", "todelete.txt.txt"},
       {},
       " (there is a todelete.txt.txt here: rename it to todelete.txt)"},
      {{}, {"todelete"}, ""},  // a folder is no list
  };
  SmallPair pair = smallPair();
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.files) + ::testing::PrintToString(c.folders));
    TempDir dir;
    putPair(dir, pair);
    for (const std::string& name : c.files) writeFile(dir.file(name), "3\n");
    for (const std::string& name : c.folders) std::filesystem::create_directory(dir.file(name));
    RunResult run = runExe(kExe, dir.path());
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.err,
              "statics-clean: todelete.txt: No such file or directory; nothing will be "
              "deleted" +
                  c.hint + "\n");
    EXPECT_TRUE(readFile(dir.file("statics0_n.mul")) == pair.data);  // repacked, nothing deleted
  }
}

TEST(Executable, AMissingInputNamesTheFolderItLookedInWhateverItsScript) {
  // The usual first try: the tool double-clicked in the folder it was unpacked to.
  TempDir top;
  // Cyrillic, Chinese, and a Latin letter with an accent.
  const std::string folder = top.file(
      "\xD0\xBA\xD0\xB0\xD1\x80\xD1\x82\xD1\x8B "
      "\xE5\x9C\xB0\xE5\x9B\xBE caf\xC3\xA9");
  ASSERT_TRUE(std::filesystem::create_directory(std::filesystem::u8path(folder)));
  RunResult run = runExe(kExe, folder);
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err,
            "statics-clean: todelete.txt: No such file or directory; nothing will be deleted\n"
            "statics-clean: staidx0.mul: No such file or directory in " +
                fullPathOf(folder) + " (start statics-clean in the folder of the map files)\n");
}

#ifdef _WIN32
std::string narrow(const std::wstring& text) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr,
                                    0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], n, nullptr,
                      nullptr);
  return out;
}

TEST(Executable, OnAConsoleAFolderInAnyScriptShowsAsItIs) {
  // Bytes would be read in the console's code page; the characters show as they are.
  TestConsole console(kExe);
  TempDir top;
  const std::wstring name = L"\u043A\u0430\u0440\u0442\u044B \u5730\u56FE caf\u00E9";
  const std::string folder = top.file(
      "\xD0\xBA\xD0\xB0\xD1\x80\xD1\x82\xD1\x8B "
      "\xE5\x9C\xB0\xE5\x9B\xBE caf\xC3\xA9");
  ASSERT_TRUE(CreateDirectoryW(win32Path(folder).c_str(), nullptr));
  ExeOptions options;
  options.stderrHandle = console.screenHandle();
  RunResult run = runExe(kExe, folder, options);
  EXPECT_EQ(run.exitStatus, 1);
  const std::string topPath = fullPathOf(top.path());  // ASCII
  const std::wstring expected =
      L"statics-clean: todelete.txt: No such file or directory; nothing will be deleted\n"
      L"statics-clean: staidx0.mul: No such file or directory in " +
      std::wstring(topPath.begin(), topPath.end()) + L"\\" + name +
      L" (start statics-clean in the folder of the map files)\n";
  const std::wstring screen = console.screenText();
  EXPECT_TRUE(screen == expected) << narrow(screen);
}
#endif

TEST(Executable, AWriteThatFailsLeavesTheEarlierPairAndNoTemporary) {
  if (!canLimitFileSize()) GTEST_SKIP() << "no file-size limit on this platform";
  SmallPair pair = smallPair();
  // The data is written out once the entries are done: the closing line stands, the count not.
  // The journal, written first, fails before any progress.
  const std::string progress = "\r0.00 %\r40.00 %\r80.00 %\r100.00 %\n";
  struct Case {
    uint64_t limit;
    std::string err;
    std::string out;
  };
  for (const Case& c :
       {Case{1,
             "statics-clean.journal: File too large; no new pair was written (make room on the "
             "disk, or run the tool in a folder you may write to)",
             ""},
        Case{100, "statics0_n.mul.tmp: File too large", progress},
        Case{pair.data.size() - 1, "statics0_n.mul.tmp: File too large", progress}}) {
    SCOPED_TRACE("limit " + std::to_string(c.limit));
    TempDir dir;
    putPair(dir, pair);
    writeFile(dir.file("todelete.txt"), "1234\n");  // deletes nothing; a failed run names no item
    putEarlierPair(dir);
    RunResult run = runExe(kExe, dir.path(), {{}, "", c.limit});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.err, "statics-clean: " + c.err + "\n");
    EXPECT_EQ(run.out, c.out);
    expectEarlierPair(dir);
    EXPECT_EQ(dir.names(), kCleanFolder);
  }
}

#ifndef _WIN32
TEST(Executable, NewFilesGetThePermissionsOfAPlainCreate) {
  TempDir dir;
  putPair(dir, smallPair());
  putEarlierPair(dir);
  ::chmod(dir.file("staidx0_n.mul").c_str(), 0600);
  ::chmod(dir.file("statics0_n.mul").c_str(), 0600);
  ASSERT_EQ(runExe(kExe, dir.path()).exitStatus, 0);
  for (const char* name : {"staidx0_n.mul", "statics0_n.mul"}) {
    struct stat st;
    ASSERT_EQ(::stat(dir.file(name).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u) << name;  // 0666 less the umask 022 the test sets
  }
}

#endif  // _WIN32

bool exists(const std::string& path) { return std::filesystem::exists(path); }

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Waits until done() holds, looking again every millisecond. Fails if the run ends first, or if
// nothing has come of it in two minutes: a hung run, not a slow one.
void waitUntil(RunningExe& exe, const std::function<bool()>& done, const std::string& what) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (!done()) {
    if (exe.exited()) {
      ASSERT_TRUE(done()) << "the run ended before " << what;
      return;
    }
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no " << what << " in two minutes";
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Waits until a held run of a large pair is in its pass: its temporary data file is there.
void waitUntilWriting(RunningExe& exe, const TempDir& dir) {
  waitUntil(
      exe, [&] { return exists(dir.file("statics0_n.mul.tmp")); }, "temporary");
}

#ifndef _WIN32
TEST(Executable, AnInputThatIsANamedPipeOrADeviceIsRefusedAtOnce) {
  // Opening a named pipe for reading would wait for a writer for ever, with the lock held.
  struct Kind {
    const char* name;
    std::function<void(const std::string&)> make;
    const char* reason;
  };
  const Kind kinds[] = {
      {"named pipe", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); },
       "Is a named pipe, not a regular file"},
      {"device",
       [](const std::string& path) { ASSERT_EQ(::symlink("/dev/zero", path.c_str()), 0); },
       "Is a device, not a regular file"},
  };
  for (const Kind& kind : kinds) {
    for (const char* name : {"todelete.txt", "staidx0.mul", "statics0.mul"}) {
      SCOPED_TRACE(std::string(kind.name) + " as " + name);
      TempDir dir;
      putPair(dir, smallPair());
      writeFile(dir.file("todelete.txt"), "1\n");
      std::remove(dir.file(name).c_str());
      ASSERT_NO_FATAL_FAILURE(kind.make(dir.file(name)));
      putEarlierPair(dir);
      RunningExe exe(kExe, dir.path(), RunningExe::Output::kDrained);
      exe.closeStdin();
      ASSERT_NO_FATAL_FAILURE(waitUntil(
          exe, [&] { return exe.exited(); }, "exit"));
      RunResult run = exe.finish();
      EXPECT_EQ(run.exitStatus, 1);
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.err, "statics-clean: " + std::string(name) + ": " + kind.reason + "\n");
      expectEarlierPair(dir);
      EXPECT_EQ(dir.names(), kCleanFolder);  // nothing written, the lock gone
    }
  }
}
#endif

TEST(Executable, WaitsForOneCharacterWithItsWorkDoneAndTheLockReleased) {
  TempDir dir;
  putPair(dir, smallPair());
  writeFile(dir.file("todelete.txt"), "1\n");
  RunningExe exe(kExe, dir.path(), RunningExe::Output::kDrained);
  ASSERT_NO_FATAL_FAILURE(waitUntil(
      exe,
      [&] {
        return has(exe.outputSoFar(), "items deleted!\n") &&
               !exists(dir.file("statics-clean.lock"));
      },
      "count and released lock"));
  EXPECT_FALSE(exe.exited());
  // A window left open at its end does not stop the next run.
  writeFile(dir.file("todelete.txt"), "3\n");
  RunResult next = runExe(kExe, dir.path());
  EXPECT_EQ(next.exitStatus, 0) << next.err;
  EXPECT_FALSE(exe.exited());
  exe.sendStdin("\n");
  RunResult run = exe.finish();
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.err, "");
}

// A pair of entries that each name one of 1,000 records (items 0 to 999), with a list. Its
// progress output, a line for every 100 entries, is many times what a held run's stdout pipe and
// stdio buffer take, so that a held run stops in the middle of its pass, its lock held and its
// temporary data file written, on any machine.
struct ManyEntries {
  std::string index;
  std::string data;
};

ManyEntries manyEntries(uint32_t count) {
  std::vector<StaticIndexEntry> entries;
  std::string data;
  for (uint32_t i = 0; i < count; ++i) {
    entries.push_back({static_cast<int32_t>(i % 1000 * 7), 7, 0});
  }
  for (uint32_t i = 0; i < 1000; ++i) data += recordBytes(static_cast<uint16_t>(i), i);
  return {indexBytes(entries), data};
}

const ManyEntries& largePair() {
  static const ManyEntries* pair = new ManyEntries(manyEntries(1000000));
  return *pair;
}

void putLargePair(const TempDir& dir, const std::string& list = "5\n") {
  writeFile(dir.file("staidx0.mul"), largePair().index);
  writeFile(dir.file("statics0.mul"), largePair().data);
  writeFile(dir.file("todelete.txt"), list);
}

void expectResult(const TempDir& dir, const std::set<uint16_t>& ids) {
  ReferenceResult expected =
      referenceClean(readFile(dir.file("staidx0.mul")), readFile(dir.file("statics0.mul")), ids);
  EXPECT_TRUE(readFile(dir.file("staidx0_n.mul")) == expected.index);
  EXPECT_TRUE(readFile(dir.file("statics0_n.mul")) == expected.data);
}

// What a run stopped in its middle leaves: the earlier pair, no temporary, no lock.
void expectStopped(RunResult run, const TempDir& dir) {
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.err, "statics-clean: interrupted; no output written\n");
  EXPECT_FALSE(has(run.out, "items deleted!"));
  expectEarlierPair(dir);
  EXPECT_EQ(dir.names(), kCleanFolder);
}

// The number of entries of a pair of manyEntries() whose progress lines, up to "\r100.00 %\n",
// fit a held run's stdout pipe, and whose count then does not: a held run prints all it prints
// before its commit, and waits to print the count once its new pair is in place. (On Windows each
// "\n" arrives as "\r\n".)
uint32_t entriesFillingThePipeBeforeTheCount() {
#ifdef _WIN32
  const size_t lineEnd = 2;
#else
  const size_t lineEnd = 1;
#endif
  for (uint32_t count = 1000;; count += 100) {
    size_t bytes = std::strlen("\r100.00 %") + lineEnd;
    for (uint32_t k = 0; k < count; k += 100) {
      bytes += std::strlen("\r %") + formatPercent(k * 100.0 / count).size();
    }
    const uint32_t deleted = count / 1000 + (count % 1000 > 5 ? 1 : 0);  // the records of item 5
    const size_t countLine = (std::to_string(deleted) + " items deleted!").size() + lineEnd;
    if (bytes <= RunningExe::kHeldPipeBytes && bytes + countLine > RunningExe::kHeldPipeBytes) {
      return count;
    }
  }
}

#ifndef _WIN32
TEST(Executable, AStopRequestEndsTheRunWhereItWaitsAndKeepsTheEarlierPair) {
  // Ctrl-C, kill's default, the terminal closed, Ctrl-\.
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(::strsignal(sig));
    TempDir dir;
    putLargePair(dir);
    putEarlierPair(dir);
    RunningExe exe(kExe, dir.path());
    // Held by its full stdout, the run waits in a write that no one will end for it.
    ASSERT_NO_FATAL_FAILURE(waitUntilWriting(exe, dir));
    ASSERT_NO_FATAL_FAILURE(waitUntil(
        exe, [&] { return exe.waiting(); }, "a write that waits"));
    exe.signal(sig);
    ASSERT_NO_FATAL_FAILURE(waitUntil(
        exe, [&] { return exe.exited(); }, "exit"));
    expectStopped(exe.finish(), dir);
  }
}

TEST(Executable, AStopOnceTheNewPairIsInPlaceEndsTheRunAtOnceAndSaysThePairStands) {
  const uint32_t entries = entriesFillingThePipeBeforeTheCount();
  const ManyEntries pair = manyEntries(entries);
  const ReferenceResult expected = referenceClean(pair.index, pair.data, {5});
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(::strsignal(sig));
    TempDir dir;
    writeFile(dir.file("staidx0.mul"), pair.index);
    writeFile(dir.file("statics0.mul"), pair.data);
    writeFile(dir.file("todelete.txt"), "5\n");
    putEarlierPair(dir);
    RunningExe exe(kExe, dir.path());
    // Its commit done, the run waits to print its count into the pipe no one reads.
    ASSERT_NO_FATAL_FAILURE(waitUntil(
        exe,
        [&] {
          return !exists(dir.file("statics-clean.journal")) &&
                 readFile(dir.file("staidx0_n.mul")) == expected.index && exe.waiting();
        },
        "a write that waits after the commit"));
    exe.signal(sig);
    ASSERT_NO_FATAL_FAILURE(waitUntil(
        exe, [&] { return exe.exited(); }, "exit"));
    RunResult run = exe.finish();
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.err,
              "statics-clean: interrupted after the new pair was committed; the new pair "
              "is in place (" +
                  std::to_string(expected.deleted) + " items deleted)\n");
    expectResult(dir, {5});
    EXPECT_EQ(dir.names(), kCleanFolder);
  }
}
#else
// Sends a stop request until the run ends. One that comes just before the run starts a write
// that then waits is seen only when the write ends, as a user pressing Ctrl-C then would see: the
// user presses again.
void stopUntilExited(RunningExe& exe, const std::function<bool()>& request) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (!exe.exited()) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no exit in two minutes";
    if (!request()) {
      ASSERT_TRUE(exe.exited()) << "the request could not be made: " << GetLastError();
      break;
    }
    const auto next = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (!exe.exited() && std::chrono::steady_clock::now() < next) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
}

TEST(Executable, EachConsoleControlEventEndsTheRunWhereItWaitsAndKeepsTheEarlierPair) {
  // Ctrl-C, Ctrl-Break, the console window closed, the user logging off, the system shutting
  // down. After the last three the system ends the process as soon as the handler returns: it
  // must not return before the run has removed its temporaries and its lock.
  const DWORD events[] = {CTRL_C_EVENT, CTRL_BREAK_EVENT, CTRL_CLOSE_EVENT, CTRL_LOGOFF_EVENT,
                          CTRL_SHUTDOWN_EVENT};
  for (DWORD event : events) {
    SCOPED_TRACE("event " + std::to_string(event));
    TempDir dir;
    putLargePair(dir);
    putEarlierPair(dir);
    std::atomic<int> endedEarly{0};
    std::function<void()> onEnd;
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) {
      onEnd = [&] {
        if (exists(dir.file("statics0_n.mul.tmp")) || exists(dir.file("statics-clean.lock"))) {
          ++endedEarly;
        }
      };
    }
    {
      RunningExe exe(kExe, dir.path());
      // Held by its full stdout, the run waits in a write that no one will end for it.
      ASSERT_NO_FATAL_FAILURE(waitUntilWriting(exe, dir));
      ASSERT_NO_FATAL_FAILURE(
          stopUntilExited(exe, [&] { return exe.sendConsoleEvent(event, onEnd); }));
      expectStopped(exe.finish(), dir);
    }
    EXPECT_EQ(endedEarly, 0) << "the handler returned before the run had cleaned up";
  }
}

TEST(Executable, CtrlCPressedInItsConsoleEndsTheRun) {
  TestConsole console(kExe);
  TempDir dir;
  putLargePair(dir);
  putEarlierPair(dir);
  RunningExe exe(kExe, dir.path());  // in the console, with its output held in a pipe
  ASSERT_NO_FATAL_FAILURE(waitUntilWriting(exe, dir));
  ASSERT_NO_FATAL_FAILURE(stopUntilExited(exe, [&] { return console.pressCtrlC(); }));
  expectStopped(exe.finish(), dir);
}
#endif  // _WIN32

// One stop request, as the user makes it: SIGTERM, once the run waits in a system call; Ctrl-C
// on Windows, whose handler cancels a write that waits then or later.
void stopOnce(RunningExe& exe) {
#ifdef _WIN32
  ASSERT_TRUE(exe.sendConsoleEvent(CTRL_C_EVENT));
#else
  ASSERT_NO_FATAL_FAILURE(waitUntil(
      exe, [&] { return exe.waiting(); }, "a write that waits"));
  exe.signal(SIGTERM);
#endif
}

// "statics-clean 2>&1 | reader", the reader stalled: the stop cuts short the write that waits,
// and the line the run then says it with, which the pipe cannot take, must not keep the run (and
// its lock) there. It is dropped; the exit status tells.
TEST(Executable, AStopEndsARunWhoseErrorsGoToThePipeNoOneReadsAndKeepsTheEarlierPair) {
  TempDir dir;
  putLargePair(dir);
  putEarlierPair(dir);
  RunningExe exe(kExe, dir.path(), RunningExe::Output::kHeld, RunningExe::Errors::kWithOutput);
  // Held by its full stdout, the run waits in a write of its progress.
  ASSERT_NO_FATAL_FAILURE(waitUntilWriting(exe, dir));
  ASSERT_NO_FATAL_FAILURE(stopOnce(exe));
  ASSERT_NO_FATAL_FAILURE(waitUntil(
      exe, [&] { return exe.exited(); }, "exit"));
  RunResult run = exe.finish();
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_FALSE(has(run.out, "items deleted!"));
#ifndef _WIN32
  EXPECT_FALSE(has(run.out, "statics-clean:")) << "a line the full pipe could take";
#endif
  expectEarlierPair(dir);
  EXPECT_EQ(dir.names(), kCleanFolder);
}

TEST(Executable, AStopOnceTheNewPairIsInPlaceEndsARunWhoseErrorsGoToThePipeNoOneReads) {
  const ManyEntries pair = manyEntries(entriesFillingThePipeBeforeTheCount());
  const ReferenceResult expected = referenceClean(pair.index, pair.data, {5});
  TempDir dir;
  writeFile(dir.file("staidx0.mul"), pair.index);
  writeFile(dir.file("statics0.mul"), pair.data);
  writeFile(dir.file("todelete.txt"), "5\n");
  putEarlierPair(dir);
  RunningExe exe(kExe, dir.path(), RunningExe::Output::kHeld, RunningExe::Errors::kWithOutput);
  // Its commit done, the run prints its count into the pipe no one reads.
  ASSERT_NO_FATAL_FAILURE(waitUntil(
      exe,
      [&] {
        return !exists(dir.file("statics-clean.journal")) &&
               readFile(dir.file("staidx0_n.mul")) == expected.index;
      },
      "the commit"));
  ASSERT_NO_FATAL_FAILURE(stopOnce(exe));
  ASSERT_NO_FATAL_FAILURE(waitUntil(
      exe, [&] { return exe.exited(); }, "exit"));
  RunResult run = exe.finish();
  EXPECT_EQ(run.exitStatus, 0);
#ifndef _WIN32
  EXPECT_FALSE(has(run.out, "statics-clean:")) << "a line the full pipe could take";
#endif
  expectResult(dir, {5});
  EXPECT_EQ(dir.names(), kCleanFolder);
}

TEST(Executable, AConsoleThatCannotBeWrittenDoesNotStopTheRun) {
  // The pair is what the run is for: it is written, and the exit status says so. The small pair
  // fits the output's buffer, which fails when flushed at the end; the large pair's fails in the
  // middle of the pass.
  struct Case {
    const char* name;
    bool large;
    ExeOptions options;
    std::string reason;
  };
  std::vector<Case> cases;
  for (bool large : {false, true}) {
    ExeOptions gone;
    gone.stdoutReaderGone = true;
    cases.push_back({"a pipe whose reader has gone", large, gone, "Broken pipe"});
#ifndef _WIN32
    ExeOptions full;
    full.stdoutFile = "/dev/full";
    cases.push_back({"a full disk", large, full, "No space left on device"});
#endif
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.large ? ", large pair" : ", small pair"));
    TempDir dir;
    if (c.large) {
      putLargePair(dir, "5\n1234\n");
    } else {
      putPair(dir, smallPair());
      writeFile(dir.file("todelete.txt"), "5\n1234\n");
    }
    putEarlierPair(dir);
    RunResult run = runExe(kExe, dir.path(), c.options);
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.err, "statics-clean: standard output: " + c.reason +
                           "; the new pair is in place, but its count could not be shown\n"
                           "statics-clean: todelete.txt:2: no record of item 0x1234 was found; "
                           "nothing was deleted for it\n");
    expectResult(dir, {5});
    EXPECT_EQ(dir.names(), kCleanFolder);
  }
}

TEST(Executable, ASecondRunWhileTheFirstIsWritingDoesNothingAndSaysSo) {
  TempDir dir;
  putLargePair(dir, "5\n");
  putEarlierPair(dir);
  RunningExe first(kExe, dir.path());
  ASSERT_NO_FATAL_FAILURE(waitUntilWriting(first, dir));
  // The user edits the list and starts the tool again while the first window still works.
  const Names during = dir.names();
  writeFile(dir.file("todelete.txt"), "6\n7\n");
  RunResult second = runExe(kExe, dir.path());
  EXPECT_EQ(second.exitStatus, 1);
  EXPECT_EQ(second.out, "");
  EXPECT_EQ(second.err, kLockMessage);
  EXPECT_EQ(dir.names(), during);  // the first run's lock and temporary untouched, nothing added
  expectEarlierPair(dir);

  RunResult run = first.finish();
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_TRUE(has(run.out, "\n1000 items deleted!\n"));
  expectResult(dir, {5});
  EXPECT_EQ(dir.names(), kCleanFolder);
}

TEST(Executable, AfterAKillTheEarlierPairStandsAndTheNextRunSucceeds) {
  TempDir dir;
  putLargePair(dir, "5\n");
  putEarlierPair(dir);
  {
    RunningExe exe(kExe, dir.path());
    ASSERT_NO_FATAL_FAILURE(waitUntilWriting(exe, dir));
    exe.terminate();
    EXPECT_EQ(exe.finish().exitStatus, -1);
  }
  expectEarlierPair(dir);
  // The killed run's lock went with it: the next run takes over whatever it left.
  writeFile(dir.file("todelete.txt"), "6\n7\n");
  RunResult run = runExe(kExe, dir.path());
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_TRUE(has(run.out, "\n2000 items deleted!\n"));
  EXPECT_EQ(dir.names(), kCleanFolder);
  expectResult(dir, {6, 7});
}

TEST(Executable, TwoRunsInOneFolderLeaveThePairOfTheOneThatSucceededLast) {
  // Run A starts with one list; the user replaces the list and starts run B at a point of A's
  // run, from before its first output to after it ended. A is not held: where B lands within
  // each point's reach depends on the machine, and what must hold does not.
  enum Offset { kAtOnce, kLockTaken, kWriting, kIndexWritten, kCounted, kReleased, kExited };
  const char* const offsetNames[] = {"at once",
                                     "lock file there",
                                     "data temporary there",
                                     "index temporary there",
                                     "A's count printed",
                                     "A's lock released",
                                     "A exited"};
  const ManyEntries pair = manyEntries(200000);
  const ReferenceResult resultA = referenceClean(pair.index, pair.data, {5});
  const ReferenceResult resultB = referenceClean(pair.index, pair.data, {6, 7});
  ASSERT_NE(resultA.deleted, resultB.deleted);
  const std::string countA = std::to_string(resultA.deleted) + " items deleted!\n";
  const std::string countB = std::to_string(resultB.deleted) + " items deleted!\n";
  // Which list a run read, from the count it printed.
  auto resultOf = [&](const RunResult& r) -> const ReferenceResult* {
    if (has(r.out, "\n" + countA)) return &resultA;
    if (has(r.out, "\n" + countB)) return &resultB;
    return nullptr;
  };

  std::string summary;
  for (int offset = kAtOnce; offset <= kExited; ++offset) {
    int aWon = 0, bWon = 0, bothWon = 0;
    for (bool earlier : {false, true}) {
      for (int repeat = 0; repeat < 2; ++repeat) {
        SCOPED_TRACE(std::string("B started: ") + offsetNames[offset] +
                     (earlier ? ", earlier pair present" : ""));
        TempDir dir;
        writeFile(dir.file("staidx0.mul"), pair.index);
        writeFile(dir.file("statics0.mul"), pair.data);
        writeFile(dir.file("todelete.txt"), "5\n");
        if (earlier) putEarlierPair(dir);

        RunResult a, b;
        {
          RunningExe exe(kExe, dir.path(), RunningExe::Output::kDrained);
          auto counted = [&] { return has(exe.outputSoFar(), "items deleted!\n"); };
          std::function<bool()> reached;
          switch (offset) {
            case kLockTaken:
              reached = [&] { return exists(dir.file("statics-clean.lock")) || counted(); };
              break;
            case kWriting:
              reached = [&] { return exists(dir.file("statics0_n.mul.tmp")) || counted(); };
              break;
            case kIndexWritten:
              reached = [&] { return exists(dir.file("staidx0_n.mul.tmp")) || counted(); };
              break;
            case kCounted: reached = counted; break;
            case kReleased:
            case kExited:
              reached = [&] { return counted() && !exists(dir.file("statics-clean.lock")); };
              break;
            default: reached = [] { return true; };
          }
          ASSERT_NO_FATAL_FAILURE(waitUntil(exe, reached, offsetNames[offset]));
          if (offset == kExited) a = exe.finish();
          // The new list replaces the old whole, as an editor saves it. A run must not fail for
          // a rename under way. (Windows refuses to replace a file while a run reads it: the
          // rename is tried again until the run has closed it.)
          writeFile(dir.file("todelete.txt.new"), "6\n7\n");
          std::error_code ec;
          ASSERT_NO_FATAL_FAILURE(waitUntil(
              exe,
              [&] {
                std::filesystem::rename(dir.file("todelete.txt.new"), dir.file("todelete.txt"), ec);
                return !ec;
              },
              "replaced list"));
          b = runExe(kExe, dir.path());
          if (offset != kExited) a = exe.finish();
        }

        for (const RunResult* r : {&a, &b}) {
          SCOPED_TRACE(r == &a ? "run A" : "run B");
          if (r->exitStatus == 0) {
            EXPECT_EQ(r->err, "");
            EXPECT_NE(resultOf(*r), nullptr) << r->out;
          } else {
            EXPECT_EQ(r->exitStatus, 1);
            EXPECT_EQ(r->err, kLockMessage);
            EXPECT_EQ(r->out, "");
          }
        }
        ASSERT_TRUE(a.exitStatus == 0 || b.exitStatus == 0) << "one of them holds the lock";
        EXPECT_EQ(dir.names(), kCleanFolder);
        const std::string index = readFile(dir.file("staidx0_n.mul"));
        const std::string data = readFile(dir.file("statics0_n.mul"));
        auto stands = [&](const ReferenceResult* r) {
          return r != nullptr && index == r->index && data == r->data;
        };
        if (a.exitStatus == 0 && b.exitStatus == 0) {
          ++bothWon;
          // One after the other: the pair is the one that committed last, B's when A was done.
          EXPECT_TRUE(stands(resultOf(b)) || (offset < kReleased && stands(resultOf(a))));
        } else if (a.exitStatus == 0) {
          ++aWon;
          EXPECT_TRUE(stands(resultOf(a)));
        } else {
          ++bWon;
          EXPECT_TRUE(stands(resultOf(b)));
        }
      }
    }
    summary += std::string("  B started when ") + offsetNames[offset] + ": A alone succeeded " +
               std::to_string(aWon) + ", B alone " + std::to_string(bWon) + ", both " +
               std::to_string(bothWon) + "\n";
  }
  std::printf("%s", summary.c_str());
}

}  // namespace
}  // namespace statics_clean
