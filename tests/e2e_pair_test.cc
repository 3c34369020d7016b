// The built executable, run in a folder of files as a user runs it: the new pair it writes and
// the lines it prints, the warnings of its list, and the inputs it refuses or cannot read and the
// writes that fail, each of which leaves the earlier pair as it was.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "support/exe_fixtures.h"
#include "support/fixtures.h"
#include "support/pair_builder.h"
#include "support/process.h"

namespace statics_clean {
namespace {

const std::string kExe = STATICS_CLEAN_EXE;

using Names = std::vector<std::string>;

// The list uses CRLF line ends and a hex ID, and both are read: the reference is given items 3 and
// 7, as decimal numbers.
TEST(Executable, CleansThePairAndPrintsExactlyItsLines) {
  TempDir dir;
  InputPair pair = smallPair();
  putPair(dir, pair);
  // "0x7" and "3" name items 7 and 3; the carriage return before each newline is not part of the
  // ID.
  writeFile(dir.file("todelete.txt"), "3\r\n0x7\r\n");
  RunResult run = runExe(kExe, dir.path(), {{}, "x\n"});
  ReferenceResult expected = referenceClean(pair.index, pair.data, {3, 7});
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.err, "");
  // Each progress figure starts with a carriage return, so on a console it overwrites the one
  // before. The newline after 100.00 % ends that line before the count is printed.
  EXPECT_EQ(run.out, "\r0.00 %\r40.00 %\r80.00 %\r100.00 %\n" + std::to_string(expected.deleted) +
                         " items deleted!\n");
  // This guards the comparisons below: if items 3 and 7 had no records in smallPair, the new pair
  // would equal the inputs and prove nothing about deleting.
  EXPECT_GT(expected.deleted, 0);
  // The files are compared with == inside EXPECT_TRUE, so a failure does not print their binary
  // bytes.
  EXPECT_TRUE(readFile(dir.file("staidx0_n.mul")) == expected.index);
  EXPECT_TRUE(readFile(dir.file("statics0_n.mul")) == expected.data);
  // Comparing with kCleanFolder makes any file the run leaves behind, such as a temporary, fail
  // the test.
  EXPECT_EQ(dir.names(), kCleanFolder);
  // The inputs are only read.
  EXPECT_TRUE(readFile(dir.file("staidx0.mul")) == pair.index);
  EXPECT_TRUE(readFile(dir.file("statics0.mul")) == pair.data);
}

// The data file holds one record, but with no index entries nothing points to it. No block is
// read, so the progress goes straight to 100.00 %, and the record is not carried into the new data
// file.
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
            "deleted for it\n"
            "statics-clean: todelete.txt: 1 ID read; 1 of its lines is warned of above\n");
  // Both outputs are written, and both are empty.
  EXPECT_EQ(readFile(dir.file("staidx0_n.mul")), "");
  EXPECT_EQ(readFile(dir.file("statics0_n.mul")), "");
}

// Two runs in one folder. The first has no list and only warns; the second has a list with a blank
// line, text and a negative number.
TEST(Executable, WarnsOfAMissingListOrBadLinesAndStillRuns) {
  TempDir dir;
  InputPair pair = smallPair();
  putPair(dir, pair);
  RunResult run = runExe(kExe, dir.path());
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.err,
            "statics-clean: todelete.txt: No such file or directory; nothing will be deleted\n");
  // 17 is the length of "0 items deleted!\n". Only the end of stdout is checked here, not the
  // progress before it.
  EXPECT_EQ(run.out.substr(run.out.size() - 17), "0 items deleted!\n");
  // With no list, the new data file has the same bytes as the input.
  EXPECT_TRUE(readFile(dir.file("statics0_n.mul")) == pair.data);

  // The blank second line draws no warning. "none" and "-1" are each warned of and dropped, which
  // leaves IDs 1 and 2.
  writeFile(dir.file("todelete.txt"), "1\n\nnone\n-1\n2\n");
  run = runExe(kExe, dir.path());
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.err,
            "statics-clean: todelete.txt:3: \"none\" holds no ID; line ignored: write the ID first\n"
            "statics-clean: todelete.txt:4: \"-1\" is not an item ID (0 to FFFF); line ignored\n"
            "statics-clean: todelete.txt: 2 IDs read; 2 of its lines are warned of above\n");
  ReferenceResult expected = referenceClean(pair.index, pair.data, {1, 2});
  EXPECT_TRUE(readFile(dir.file("statics0_n.mul")) == expected.data);
}

TEST(Executable, ReadsRangesAndListsOfIdsAndWarnsOfLinesReadInPart) {
  TempDir dir;
  InputPair pair = smallPair();
  putPair(dir, pair);
  writeFile(dir.file("todelete.txt"),
            "# the items to remove\r\n"
            "3-5\r\n"
            "1,2, 0x9\r\n"
            "   6 8\r\n"
            "7 bead\r\n"  // a note, quiet
            "4 tree\r\n"
            "5th row\r\n"
            "2/9\r\n"
            "4\xE2\x80\x93"
            "8\r\n"
            "  ; 8\r\n"
            "// 0\r\n");
  // The lines starting "#", ";" and "//" draw no warning, and their numbers are not read. No 0 is
  // deleted, and the 8 on the ";" line adds no ID.
  RunResult run = runExe(kExe, dir.path());
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.err,
            "statics-clean: todelete.txt:2: the range 0x0003 to 0x0005 is read as 3 IDs\n"
            "statics-clean: todelete.txt:3: only 0x0001 of \"1,2, 0x9\" is read: put one ID on "
            "each line\n"
            "statics-clean: todelete.txt:4: 2 IDs are read from \"   6 8\"\n"
            "statics-clean: todelete.txt:7: \"5th row\" holds no ID; line ignored: write the ID "
            "first\n"
            "statics-clean: todelete.txt:8: only 0x0002 of \"2/9\" is read: put one ID on each "
            "line\n"
            "statics-clean: todelete.txt:9: the range 0x0004 to 0x0008 is read as 5 IDs\n"
            "statics-clean: todelete.txt: 14 IDs read; 3 of its lines are warned of above\n");
  // The reference gets every ID in file order, duplicates included, just as the count "14 IDs
  // read" does.
  ReferenceResult expected =
      referenceClean(pair.index, pair.data, {3, 4, 5, 1, 6, 8, 7, 4, 2, 4, 5, 6, 7, 8});
  EXPECT_EQ(run.out, "\r0.00 %\r40.00 %\r80.00 %\r100.00 %\n" + std::to_string(expected.deleted) +
                         " items deleted!\n");
  EXPECT_TRUE(readFile(dir.file("staidx0_n.mul")) == expected.index);
  EXPECT_TRUE(readFile(dir.file("statics0_n.mul")) == expected.data);
  EXPECT_EQ(dir.names(), kCleanFolder);
}

// Item 1234 is listed twice but named once, on its first list line (2). The parse warning for
// "none" comes before it, because items that deleted nothing are reported only after the deleting.
TEST(Executable, NamesTheListedItemsThatDeletedNothingAfterTheCount) {
  TempDir dir;
  InputPair pair = smallPair();
  putPair(dir, pair);
  writeFile(dir.file("todelete.txt"), "3\r\n1234\r\nnone\r\n3\r\n1234\r\n");
  RunResult run = runExe(kExe, dir.path());
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.err,
            "statics-clean: todelete.txt:3: \"none\" holds no ID; line ignored: write the ID first\n"
            "statics-clean: todelete.txt:2: no record of item 0x1234 was found; nothing was "
            "deleted for it\n"
            "statics-clean: todelete.txt: 4 IDs read; 2 of its lines are warned of above\n");
  // The console and the pair are those of a list of the found item alone.
  ReferenceResult expected = referenceClean(pair.index, pair.data, {3});
  // The output is that of a list holding only item 3: the unfound item and the repeat of 3 change
  // nothing.
  EXPECT_EQ(run.out, "\r0.00 %\r40.00 %\r80.00 %\r100.00 %\n" + std::to_string(expected.deleted) +
                         " items deleted!\n");
  EXPECT_TRUE(readFile(dir.file("staidx0_n.mul")) == expected.index);
  EXPECT_TRUE(readFile(dir.file("statics0_n.mul")) == expected.data);
}

// Each case runs twice, once with an earlier pair present. Each must exit 1, print nothing on
// stdout, print its one error, and leave the folder's names and any earlier pair unchanged.
TEST(Executable, FailuresPrintOneErrorLeaveTheEarlierPairAndExitOne) {
  InputPair pair = smallPair();
  // One entry is appended at offset 0 with a length of one byte more than the data file. The error
  // names it by its number in the index.
  std::string pastEnd =
      pair.index + indexBytes({{0, static_cast<uint32_t>(pair.data.size()) + 1, 0}});
  struct Case {
    const char* name;
    bool index, data, list;
    std::string indexBytes;
    std::string dataBytes;
    std::string err;
  };
  // In "nothing present", the missing list is only warned of before the missing index stops the
  // run. The 13-byte case shows that index entries are 12 bytes each. "empty data file under
  // entries" writes a data file with no bytes at all.
  const Case cases[] = {
      {"nothing present", false, false, false, "", "",
       "statics-clean: todelete.txt: No such file or directory; nothing will be deleted\n"
       "statics-clean: staidx0.mul: No such file or directory in {folder} (start statics-clean "
       "in the folder of the map files); no new pair was written\n"},
      {"13-byte index", true, true, true, std::string(13, 'x'), pair.data,
       "statics-clean: staidx0.mul: size 13 is not a multiple of 12; no new pair was written\n"},
      {"no data file", true, false, true, pair.index, "",
       "statics-clean: statics0.mul: No such file or directory in {folder} (start statics-clean "
       "in the folder of the map files); no new pair was written\n"},
      {"an entry past the end", true, true, true, pastEnd, pair.data,
       "statics-clean: staidx0.mul: entry 250 (offset 0, length " +
           std::to_string(pair.data.size() + 1) + ") lies outside statics0.mul (" +
           std::to_string(pair.data.size()) + " bytes); no new pair was written\n"},
      {"empty data file under entries", true, true, true, pair.index, "",
       "statics-clean: staidx0.mul: entry 1 (offset 0, length 7) lies outside statics0.mul (0 "
       "bytes); no new pair was written\n"},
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
      // "{folder}" is 8 characters. It is replaced by the full path the tool reports, so the
      // expected text matches whatever folder TempDir made.
      const size_t folder = err.find("{folder}");
      if (folder != std::string::npos) err.replace(folder, 8, fullPathOf(dir.path()));
      EXPECT_EQ(run.err, err);
      // The same names before and after: the failed run left no journal or temporary file.
      EXPECT_EQ(dir.names(), before);
      if (earlier) expectEarlierPair(dir);
    }
  }
}

// A folder whose inputs are the pair a run wrote, put in service by links as a user might: that
// run's outputs stay where they are, the originals are gone.
void putInputsLinkedToOutputs(const TempDir& dir) {
  // A first run deletes item 3 and writes the _n pair. Its outputs then become the targets of the
  // inputs' links.
  putPair(dir, smallPair());
  writeFile(dir.file("todelete.txt"), "3\n");
  ASSERT_EQ(runExe(kExe, dir.path()).exitStatus, 0);
  // The inputs are removed so each test can put a link or a copy under their names.
  std::remove(dir.file("staidx0.mul").c_str());
  std::remove(dir.file("statics0.mul").c_str());
}

// The snapshot check shows that the run refuses before it writes anything, including to the
// outputs the links lead to.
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
  // When both inputs are linked, only the index is named, so the index is the one checked first.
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
        // An input that is not linked is a plain copy of its output, so the only link in the
        // folder is the one under test.
        fs::copy_file(dir.file(output), dir.file(input));
        continue;
      }
      // A relative target is resolved against the link's own folder, which is where the outputs
      // are.
      fs::path target = output;
      if (c.byFullPath) target = fs::absolute(dir.file(output));
      if (c.throughAnotherLink) {
        std::error_code ec;
        // "hop" lies in another folder. The input then links to hop, so two links must be followed
        // to reach the output.
        fs::create_symlink(target, elsewhere.file("hop"), ec);
        // The test is skipped, not failed, where the system will not make symbolic links.
        if (ec) GTEST_SKIP() << "symbolic links cannot be made here: " << ec.message();
        target = fs::absolute(elsewhere.file("hop"));
      }
      std::error_code ec;
      fs::create_symlink(target, dir.file(input), ec);
      if (ec) GTEST_SKIP() << "symbolic links cannot be made here: " << ec.message();
    }
    // snapshot is compared in full, not by names alone, so any change to a file's bytes would
    // show.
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

// Both inputs and outputs start as hard links to the same files. The run must read the old bytes
// through the inputs and replace only the outputs' names.
TEST(Executable, AnInputThatIsAHardLinkToAnOutputKeepsItsFile) {
  // A rename replaces the output's name; the input keeps the file it names, so the run is safe.
  TempDir dir;
  ASSERT_NO_FATAL_FAILURE(putInputsLinkedToOutputs(dir));
  const std::string index = readFile(dir.file("staidx0_n.mul"));
  const std::string data = readFile(dir.file("statics0_n.mul"));
  std::error_code ec;
  std::filesystem::create_hard_link(dir.file("staidx0_n.mul"), dir.file("staidx0.mul"), ec);
  // The second link is made only if the first was. One check then skips the test if either fails.
  if (!ec) {
    std::filesystem::create_hard_link(dir.file("statics0_n.mul"), dir.file("statics0.mul"), ec);
  }
  if (ec) GTEST_SKIP() << "hard links cannot be made here: " << ec.message();
  // Item 4 is used, because item 3 was already removed from these files by the first run.
  writeFile(dir.file("todelete.txt"), "4\n");
  RunResult run = runExe(kExe, dir.path());
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.err, "");
  // The inputs still hold the first run's outputs, even though the second run replaced those
  // outputs.
  EXPECT_TRUE(readFile(dir.file("staidx0.mul")) == index);
  EXPECT_TRUE(readFile(dir.file("statics0.mul")) == data);
  const ReferenceResult expected = referenceClean(index, data, {4});
  EXPECT_GT(expected.deleted, 0);
  EXPECT_TRUE(readFile(dir.file("staidx0_n.mul")) == expected.index);
  EXPECT_TRUE(readFile(dir.file("statics0_n.mul")) == expected.data);
  EXPECT_EQ(dir.names(), kCleanFolder);
}

// Each input is replaced in turn by a directory. For todelete.txt this is an error, unlike a
// missing list, which is only warned of.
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
    EXPECT_EQ(run.err, "statics-clean: " + std::string(name) +
                           ": Is a directory; no new pair was written\n");
    expectEarlierPair(dir);
    // kCleanFolder still matches, because the directory carries the name of the input it replaced.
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
  // When both misnamings are present, only todelete.txt.txt is hinted at. A folder named todelete
  // draws no hint.
  const Case cases[] = {
      {{"todelete.txt.txt"}, {}, " (there is a todelete.txt.txt: rename it)"},
      {{"todelete"}, {}, " (there is a todelete: rename it)"},
      {{"todelete", "todelete.txt.txt"}, {}, " (there is a todelete.txt.txt: rename it)"},
      {{}, {"todelete"}, ""},  // a folder is no list
  };
  InputPair pair = smallPair();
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
    // As with a missing list, the run goes on and writes the data unchanged.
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
  // u8path makes the string's bytes read as UTF-8 on each platform, so the folder gets the name
  // written here.
  ASSERT_TRUE(std::filesystem::create_directory(std::filesystem::u8path(folder)));
  // The folder is empty, so both the list and the index are missing.
  RunResult run = runExe(kExe, folder);
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err,
            "statics-clean: todelete.txt: No such file or directory; nothing will be deleted\n"
            "statics-clean: staidx0.mul: No such file or directory in " +
                fullPathOf(folder) +
                " (start statics-clean in the folder of the map files); no new pair was written\n");
}

TEST(Executable, AWriteThatFailsLeavesTheEarlierPairAndNoTemporary) {
  // The test is skipped where the size of a file cannot be limited.
  if (!canLimitFileSize()) GTEST_SKIP() << "no file-size limit on this platform";
  InputPair pair = smallPair();
  // The data is written out once the entries are done: the closing line stands, the count not.
  // The journal, written first, fails before any progress. The limit is set as a shell sets it,
  // with SIGXFSZ left to kill the run: the tool itself sees that the write fails instead.
  const std::string progress = "\r0.00 %\r40.00 %\r80.00 %\r100.00 %\n";
  const std::string tooLarge =
      "; no new pair was written (raise the limit on the size of your files and run again)";
  struct Case {
    uint64_t limit;
    std::string err;
    std::string out;
  };
  // At limit 1 the journal fails, before any progress. At limit 100 the data temporary fails,
  // after progress. At the data size less one, the data temporary fails on its last byte. A list
  // that deletes nothing makes the new data file exactly pair.data, as the test of the missing
  // list shows.
  for (const Case& c :
       {Case{1, "statics-clean.journal: File too large" + tooLarge, ""},
        Case{100, "statics0_n.mul.tmp: File too large" + tooLarge, progress},
        Case{pair.data.size() - 1, "statics0_n.mul.tmp: File too large" + tooLarge, progress}}) {
    SCOPED_TRACE("limit " + std::to_string(c.limit));
    TempDir dir;
    putPair(dir, pair);
    writeFile(dir.file("todelete.txt"), "1234\n");  // deletes nothing; a failed run names no item
    putEarlierPair(dir);
    // The limit is carried in the run's options; the list "1234" matches no record.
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
  // The earlier outputs are first set to 0600, so a run that kept their modes would fail the check
  // below.
  ASSERT_EQ(runExe(kExe, dir.path()).exitStatus, 0);
  for (const char* name : {"staidx0_n.mul", "statics0_n.mul"}) {
    struct stat st;
    ASSERT_EQ(::stat(dir.file(name).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u) << name;  // 0666 less the umask 022 the test sets
  }
}

#endif  // _WIN32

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
      // The run is watched while it goes and not just finished. A run that blocked on the pipe
      // would not reach the exit this waits for.
      RunningExe exe(kExe, dir.path(), RunningExe::Output::kDrained);
      // stdin is closed, so the run reads end of input there and does not wait on it.
      exe.closeStdin();
      ASSERT_NO_FATAL_FAILURE(waitUntil(
          exe, [&] { return exe.exited(); }, "exit"));
      RunResult run = exe.finish();
      EXPECT_EQ(run.exitStatus, 1);
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.err, "statics-clean: " + std::string(name) + ": " + kind.reason +
                             "; no new pair was written\n");
      expectEarlierPair(dir);
      EXPECT_EQ(dir.names(), kCleanFolder);  // nothing written, the lock gone
    }
  }
}
#endif

}  // namespace
}  // namespace statics_clean
