// After a run, the listed items that deleted nothing are named: an ID that is not the one its
// writer meant must not pass for a run that did what was asked.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/mem_env.h"
#include "support/pair_builder.h"
#include "support/process.h"
#include "support/tool_run.h"
#include "tool.h"

namespace statics_clean {
namespace {

// Blocks of items 1, 2 and 3, and between them a record of item 0x50 that no entry names.
MemEnv pairWith(const std::string& list) {
  const std::string data = recordBytes(1, 1) + recordBytes(2, 2) + recordBytes(0x50, 0) +
                           recordBytes(3, 3) + recordBytes(2, 4);
  MemEnv env;
  env.put("staidx0.mul", indexBytes({{0, 14, 0}, {-1, 0, 0}, {21, 14, 0}}));
  env.put("statics0.mul", data);
  env.put("todelete.txt", list);
  return env;
}

std::string notFound(int line, const char* item) {
  return "statics-clean: todelete.txt:" + std::to_string(line) + ": no record of item " + item +
         " was found; nothing was deleted for it\n";
}

// The line that sums up a list that was warned of.
std::string summedUp(const std::string& what) {
  return "statics-clean: todelete.txt: " + what + "\n";
}

TEST(ItemsNotFound, EachIsNamedOnceAtItsFirstLineInListOrderAndNothingElseChanges) {
  MemEnv env = pairWith(
      "2\n"     // 1: found
      "1234\n"  // 2: no record
      "none\n"  // 3: not an item ID
      "2\n"     // 4: found, again
      "1234\n"  // 5: no record, again: named once, at line 2
      "50\n"    // 6: only in bytes no entry names
      "0x9\n"   // 7: no record
      "1\n");   // 8: found
  RunResult run = runToolIn(&env);
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(
      run.err,
      "statics-clean: todelete.txt:3: \"none\" holds no ID; line ignored: write the ID first\n" +
          notFound(2, "0x1234") + notFound(6, "0x0050") + notFound(7, "0x0009") +
          summedUp("7 IDs read; 4 of its lines are warned of above"));

  // The same run with only the items found: the same console output and the same pair.
  MemEnv plain = pairWith("2\n1\n");
  RunResult plainRun = runToolIn(&plain);
  ASSERT_EQ(plainRun.exitStatus, 0);
  EXPECT_EQ(plainRun.err, "");
  EXPECT_EQ(run.out, plainRun.out);
  EXPECT_EQ(run.out, "\r0.00 %\r100.00 %\n3 items deleted!\n");
  EXPECT_EQ(env.get("staidx0_n.mul"), plain.get("staidx0_n.mul"));
  EXPECT_EQ(env.get("statics0_n.mul"), plain.get("statics0_n.mul"));
}

TEST(ItemsNotFound, ComeAfterTheCountWhenBothStreamsGoToOneFile) {
  // As "statics-clean > log 2>&1" has it: two streams appending to one file, the tool's own
  // lines buffered, the warnings not.
  MemEnv env = pairWith("7\n1\n");
  TempDir dir;
  const std::string path = dir.file("console.txt");
  std::FILE* out = std::fopen(path.c_str(), "ab");
  std::FILE* err = std::fopen(path.c_str(), "ab");
  ASSERT_TRUE(out != nullptr && err != nullptr);
  std::setvbuf(out, nullptr, _IOFBF, 1 << 16);
  std::setvbuf(err, nullptr, _IONBF, 0);
  ToolContext context;
  context.env = &env;
  context.out = out;
  context.err = err;
  EXPECT_EQ(runTool(context), 0);
  std::fclose(out);
  std::fclose(err);
  EXPECT_EQ(readFile(path), "\r0.00 %\r100.00 %\n1 items deleted!\n" + notFound(1, "0x0007") +
                                summedUp("2 IDs read; 1 of its lines is warned of above"));
}

TEST(ItemsNotFound, PastTenTheRestAreCounted) {
  std::string list = "1\n";
  for (int id = 0x100; id < 0x10D; ++id) {  // 13 items without a record, each listed twice
    char line[16];
    std::snprintf(line, sizeof line, "%x\n%x\n", id, id);
    list += line;
  }
  MemEnv env = pairWith(list);
  RunResult run = runToolIn(&env);
  EXPECT_EQ(run.exitStatus, 0);
  std::string expected;
  const char* shown[] = {"0x0100", "0x0101", "0x0102", "0x0103", "0x0104",
                         "0x0105", "0x0106", "0x0107", "0x0108", "0x0109"};
  for (int i = 0; i < 10; ++i) expected += notFound(2 + 2 * i, shown[i]);
  expected +=
      "statics-clean: todelete.txt: 3 more listed items had no record; nothing was "
      "deleted for them\n";
  // The lines counted are those of the first listing of each item.
  expected += summedUp("27 IDs read; 13 of its lines are warned of above");
  EXPECT_EQ(run.err, expected);
}

TEST(ItemsNotFound, AListThatYieldsNoItemWarnsThatNothingWillBeDeletedAndStillRepacks) {
  const std::string nothing =
      "statics-clean: todelete.txt: holds no item ID; nothing will be "
      "deleted\n";
  struct Case {
    const char* name;
    std::string list;
    std::string err;
  };
  const Case cases[] = {
      {"empty", "", nothing},
      {"blank lines only", "\n\r\n   \n\t\n", nothing},
      {"a byte-order mark alone", "\xEF\xBB\xBF", nothing},
      {"no line an item ID", "none\n-1\n",
       "statics-clean: todelete.txt:1: \"none\" holds no ID; line ignored: write the ID first\n"
       "statics-clean: todelete.txt:2: \"-1\" is not an item ID (0 to FFFF); line ignored\n" +
           nothing + summedUp("0 IDs read; 2 of its lines are warned of above")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemEnv env = pairWith(c.list);
    RunResult run = runToolIn(&env);
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.out, "\r0.00 %\r100.00 %\n0 items deleted!\n");
    ReferenceResult repacked = referenceClean(env.get("staidx0.mul"), env.get("statics0.mul"), {});
    EXPECT_EQ(env.get("staidx0_n.mul"), repacked.index);
    EXPECT_EQ(env.get("statics0_n.mul"), repacked.data);
  }
}

// A pair of one record of each of these items, an entry each.
MemEnv pairOf(const std::vector<uint16_t>& items, const std::string& list) {
  std::string data;
  std::vector<StaticIndexEntry> entries;
  for (uint16_t id : items) {
    entries.push_back({static_cast<int32_t>(data.size()), 7, 0});
    data += recordBytes(id, id);
  }
  MemEnv env;
  env.put("staidx0.mul", indexBytes(entries));
  env.put("statics0.mul", data);
  env.put("todelete.txt", list);
  return env;
}

std::string looksDecimal(int line, const char* written, const char* item, const char* hex) {
  return "statics-clean: todelete.txt:" + std::to_string(line) + ": \"" + written +
         "\" is read as " + item + "; if it is the decimal " + written + ", write " + hex + "\n";
}

TEST(ListFindings, AnIdOfDecimalDigitsIsToldWhenTheMapHoldsItsDecimalReadingAndNotIt) {
  // 4090 and 2500 in decimal are 0x0FFA and 0x09C4; 1234 is an item as read.
  const std::vector<uint16_t> items = {0x0FFA, 0x09C4, 0x1234, 0x0E75};
  struct Case {
    const char* name;
    std::string list;
    int64_t deleted;
    std::string err;
  };
  const Case cases[] = {
      {"decimal IDs", "4090\r\n2500\r\n", 0,
       looksDecimal(1, "4090", "0x4090", "0FFA") + looksDecimal(2, "2500", "0x2500", "09C4") +
           summedUp("2 IDs read; 2 of its lines are warned of above")},
      // Hexadecimal IDs without a letter, held as read: quiet.
      {"hexadecimal digits held as read", "1234\r\n0E75\r\n", 2, ""},
      // No record either way: the plain word.
      {"held neither way", "1235\r\n1234\r\n", 1,
       notFound(1, "0x1235") + summedUp("2 IDs read; 1 of its lines is warned of above")},
      // The decimal reading listed as well: deleted, and the map's evidence all the same.
      {"decimal reading listed too", "4090\n0FFA\n", 1,
       looksDecimal(1, "4090", "0x4090", "0FFA") +
           summedUp("2 IDs read; 1 of its lines is warned of above")},
      // Written with 0x, an "h" or a letter: hexadecimal beyond doubt.
      {"written as hexadecimal", "0x4090\n4090h\n", 0,
       notFound(1, "0x4090") + summedUp("2 IDs read; 1 of its lines is warned of above")},
      // Beside its hexadecimal form: that form is read, and said.
      {"beside its hexadecimal form", "4090 (0x0FFA)\n", 1,
       "statics-clean: todelete.txt:1: 0x0FFA is read from \"4090 (0x0FFA)\": 4090 is its "
       "decimal\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemEnv env = pairOf(items, c.list);
    RunResult run = runToolIn(&env);
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.out, "\r0.00 %\r100.00 %\n" + std::to_string(c.deleted) + " items deleted!\n");
    EXPECT_EQ(run.err, c.err);
  }
}

TEST(ListFindings, AListOfDecimalDigitsOnAMapThatHoldsBothReadingsGetsOneLineWhateverItsLength) {
  // A full map holds nearly every ID, both readings of each ID among them.
  const std::vector<uint16_t> both = {0x4090, 0x0FFA, 0x4091, 0x0FFB, 0x2500, 0x09C4};
  const std::string whole =
      "statics-clean: todelete.txt: its 3 IDs are read as hexadecimal; if they are decimal, "
      "write 4090 as 0FFA, and so on\n";
  struct Case {
    const char* name;
    std::string list;
    int64_t deleted;
    std::string err;
  };
  const Case cases[] = {
      {"three IDs", "4090\n4091\n2500\n", 3,
       whole + summedUp("3 IDs read; the list as a whole is warned of above")},
      {"two IDs", "4090\n4091\n", 2,
       "statics-clean: todelete.txt: its 2 IDs are read as hexadecimal; if they are decimal, "
       "write 4090 as 0FFA, and so on\n" +
           summedUp("2 IDs read; the list as a whole is warned of above")},
      {"one ID", "4090\n", 1,
       "statics-clean: todelete.txt: its one ID is read as hexadecimal; if it is decimal, write "
       "4090 as 0FFA\n" +
           summedUp("1 ID read; the list as a whole is warned of above")},
      {"an ID with a letter", "4090\n4091\n2500\n0FFA\n", 4, ""},
      {"an ID with 0x", "4090\n4091\n0x2500\n", 3, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemEnv env = pairOf(both, c.list);
    RunResult run = runToolIn(&env);
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.out, "\r0.00 %\r100.00 %\n" + std::to_string(c.deleted) + " items deleted!\n");
    EXPECT_EQ(run.err, c.err);
  }
  // The map holds some decimal readings and not others: no line for the whole list.
  MemEnv some = pairOf({0x4090, 0x0FFA, 0x4091, 0x2500}, "4090\n4091\n2500\n");
  EXPECT_EQ(runToolIn(&some).err, "");
}

TEST(ListFindings, AnIdThatARangeSpansIsNotNamedForWantOfARecord) {
  // A range spans IDs its writer did not name, which the map need not hold; the same ID on a
  // line of its own is named.
  MemEnv env = pairOf({0x0E75, 0x0E80}, "0E75-0E80\n0E79\n");
  RunResult run = runToolIn(&env);
  EXPECT_EQ(run.out, "\r0.00 %\r100.00 %\n2 items deleted!\n");
  EXPECT_EQ(run.err, "statics-clean: todelete.txt:1: the range 0x0E75 to 0x0E80 is read as 12 IDs\n" +
                         notFound(2, "0x0E79") +
                         summedUp("13 IDs read; 1 of its lines is warned of above"));
}

TEST(ListFindings, ALineTheReaderWarnedOfIsNotWarnedOfAgain) {
  // 4090 among IDs with "0x": the reader says it is read unlike the list's IDs, with its
  // decimal reading; the map's evidence of that reading is not said again at its line. A line
  // the reader did not warn of still is.
  MemEnv env = pairOf({0x0FFA, 0x0E75, 0x0E76, 0x09C4},
                      "0x0E75\n0x0E76\n4090\n0x0E77\n2500\n0x0E78\n");
  RunResult run = runToolIn(&env);
  EXPECT_EQ(run.out, "\r0.00 %\r100.00 %\n2 items deleted!\n");
  EXPECT_EQ(run.err,
            "statics-clean: todelete.txt:3: 4090 is read as 0x4090, unlike the list's IDs; if it "
            "is decimal, write 0x0FFA\n"
            "statics-clean: todelete.txt:5: 2500 is read as 0x2500, unlike the list's IDs; if it "
            "is decimal, write 0x09C4\n" +
                notFound(4, "0x0E77") + notFound(6, "0x0E78") +
                summedUp("6 IDs read; 4 of its lines are warned of above"));
}

TEST(ItemsNotFound, AFailedRunNamesNone) {
  MemEnv env = pairWith("1234\n1\n");
  env.removeFile("statics0.mul");
  RunResult run = runToolIn(&env);
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.err,
            "statics-clean: statics0.mul: No such file or directory in /maps (start statics-clean "
            "in the folder of the map files); no new pair was written\n");
}

}  // namespace
}  // namespace statics_clean
