// The deletion list: how lines become item IDs, how the file is decoded, and what is reported.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "deletion_list/deletion_list.h"
#include "deletion_list/load_deletion_list.h"
#include "diagnostics.h"
#include "support/collecting_reporter.h"
#include "support/fault_env.h"
#include "support/mem_env.h"
#include "util/reporter.h"
#include "util/text.h"

namespace statics_clean {
namespace {

struct Loaded {
  Status status;
  std::vector<uint16_t> ids;
  std::vector<uint64_t> lines;
  std::vector<std::string> warnings;  // "FILE: what"
};

Loaded load(const std::string& fileBytes) {
  MemEnv env;
  env.put("todelete.txt", fileBytes);
  DeletionList list;
  CollectingReporter reporter;
  Loaded out;
  out.status = loadDeletionList(&env, "todelete.txt", &list, &reporter);
  out.ids = list.ids();
  out.lines = list.lines();
  out.warnings = reporter.warnings;
  return out;
}

// The warning for a line of the list that holds no ID, with its text as it is shown.
std::string ignoredLine(uint64_t line, const std::string& shown) {
  return "todelete.txt:" + std::to_string(line) + ": \"" + shown +
         "\" holds no ID; line ignored: write the ID first";
}

// The warning for a line that holds a NUL character, with its text as it is shown.
std::string nulLine(uint64_t line, const std::string& shown) {
  return "todelete.txt:" + std::to_string(line) + ": \"" + shown +
         "\" holds a NUL character; line ignored: save as UTF-8";
}

// The warning for a line of which only the first ID is read, with its text as it is shown.
std::string partlyRead(uint64_t line, const std::string& itemId, const std::string& shown) {
  return "todelete.txt:" + std::to_string(line) + ": only " + itemId + " of \"" + shown +
         "\" is read: put one ID on each line";
}

// ASCII text as a UTF-16 little-endian file, with its byte-order mark.
std::string utf16le(const std::string& ascii) {
  std::string out = "\xFF\xFE";
  for (char c : ascii) out += std::string{c, '\0'};
  return out;
}

// Text as UTF-16 code units in the given order, without a byte-order mark.
std::string unmarkedUtf16(const std::u16string& text, bool bigEndian) {
  std::string out;
  for (char16_t c : text) {
    const char low = static_cast<char>(c & 0xFF);
    const char high = static_cast<char>(c >> 8);
    out += bigEndian ? std::string{high, low} : std::string{low, high};
  }
  return out;
}

TEST(DeletionList, MarkAnswersForEveryIdAndKeepsOrderAndDuplicates) {
  DeletionList list;
  EXPECT_EQ(list.mark(0), 0u);
  list.append(0xFFFF);
  list.append(0x0001);
  list.append(0xFFFF);
  EXPECT_EQ(list.ids(), (std::vector<uint16_t>{0xFFFF, 0x0001, 0xFFFF}));
  for (uint32_t id = 0; id <= 0xFFFF; ++id) {
    EXPECT_EQ(list.mark(static_cast<uint16_t>(id)), id == 0xFFFF || id == 1 ? 1u : 0u) << id;
  }
}

TEST(LoadDeletionList, EachLineGivesItsIdsAndSaysWhatItMustSay) {
  // A list of one line, read as a whole: what it yields, and what is said of it after
  // "todelete.txt:1: " (nothing for a quiet line). Q stands for the line as quoted.
  struct Case {
    std::string line;
    std::vector<uint16_t> ids;
    std::string said;
  };
  const std::string noId = "\"Q\" holds no ID; line ignored: write the ID first";
  const std::string notAnId = "\"Q\" is not an item ID (0 to FFFF); line ignored";
  const std::string onlyFirst = "only 0xID of \"Q\" is read: put one ID on each line";
  const Case cases[] = {
      // One ID a line, with or without "0x", a note after it: read, quiet.
      {"1a2", {0x1A2}, ""},
      {"0xeed", {0xEED}, ""},
      {"0XEED", {0xEED}, ""},
      {"   F0D", {0xF0D}, ""},
      {"\t\v\f7", {7}, ""},
      {"+1f", {0x1F}, ""},
      {"+0x1f", {0x1F}, ""},
      {"0", {0}, ""},
      {"FFFF", {0xFFFF}, ""},
      {"1a2 tree", {0x1A2}, ""},
      {"0 zero", {0}, ""},
      {"12;comment", {0x12}, ""},
      {"F0D trees by the river", {0xF0D}, ""},
      {"F0D // rock", {0xF0D}, ""},
      {"F0D # rock 0F0E", {0xF0D}, ""},
      {"1a2 (bed)", {0x1A2}, ""},
      {"0x0E75 - bad fence", {0xE75}, ""},
      {"0E75 bed of moss", {0xE75}, ""},
      {"0x0FAC face carving", {0xFAC}, ""},
      {"0E75 to be removed", {0xE75}, ""},
      {"1A2's", {0x1A2}, ""},
      {"1a2 caf\xC3\xA9", {0x1A2}, ""},
      {"1a2 caf\xE9", {0x1A2}, ""},
      {"1a2 \xD0\xB4\xD0\xB5\xD1\x80\xD0\xB5\xD0\xB2\xD0\xBE", {0x1A2}, ""},
      {"1a2 \xE6\xA0\x91\xE6\x9C\xA8", {0x1A2}, ""},
      {"1a2-", {0x1A2}, ""},
      {"1a2, ", {0x1A2}, ""},
      {"1a2...", {0x1A2}, ""},
      {"1B6\xE2\x80\x8B", {0x1B6}, ""},  // a zero-width space, as pasted text holds
      // Notations: "h" after, "&H" before; a count in a note.
      {"10h", {0x10}, ""},
      {"0Ah", {0xA}, ""},
      {"10H tree", {0x10}, ""},
      {"&H0CCA", {0xCCA}, ""},
      {"&hcca tree", {0xCCA}, ""},
      {"0CCC 3 pcs", {0xCCC}, ""},
      {"F0D trees 2", {0xF0D}, ""},
      {"0x0CCA -- 2 trees", {0xCCA}, ""},
      // Wrappers of the formats lists come from, bullets, full-width forms, a label.
      {"\"0x0CCA\",", {0xCCA}, ""},
      {"['0xcca']", {0xCCA}, ""},
      {"{0CCA}", {0xCCA}, ""},
      {"\xE2\x80\x9C" "0CCA\xE2\x80\x9D tree", {0xCCA}, ""},
      {"\xE2\x80\xA2 0CCA tree", {0xCCA}, ""},
      {"- 0CCA tree", {0xCCA}, ""},
      {"* 0CCA", {0xCCA}, ""},
      {"> 0CCA", {0xCCA}, ""},
      {"| 0CCA | tree |", {0xCCA}, ""},
      {"\xEF\xBC\x90\xEF\xBC\xA3\xEF\xBC\xA3\xEF\xBC\xA1\xE3\x80\x80\xE6\x9C\xA8", {0xCCA}, ""},
      {"Trees: 0CCA", {0xCCA}, ""},
      // Spaces people cannot see are blanks.
      {"\xA0" "12", {0x12}, ""},
      {"\xC2\xA0" "0x0E75 fence", {0xE75}, ""},
      {"\xE2\x80\x83" "0x0E76 fence", {0xE76}, ""},
      {"\xE3\x80\x80" "0x0E77 fence", {0xE77}, ""},
      {"\xEF\xBB\xBF\xEF\xBB\xBF" "7", {7}, ""},
      // The ID's own value in decimal beside it is a note; decimal digits beside their value's
      // hexadecimal form are that ID, said.
      {"0x01A2 (418) # hex and decimal", {0x1A2}, ""},
      {"1A2 418", {0x1A2}, ""},
      {"0E75 # 3701", {0xE75}, ""},
      {"0418 (1048)", {0x418}, ""},
      {"1280 (0x0500) stone wall", {0x500}, "0x0500 is read from \"Q\": 1280 is its decimal"},
      {"3274 # (0x0CCA) tree", {0xCCA}, "0x0CCA is read from \"Q\": 3274 is its decimal"},
      {"1040 410", {0x410}, "0x0410 is read from \"Q\": 1040 is its decimal"},
      // Ranges: every ID they span, said.
      {"0CCA-0CCD", {0xCCA, 0xCCB, 0xCCC, 0xCCD}, "the range 0x0CCA to 0x0CCD is read as 4 IDs"},
      {"0x0D29 to 0x0D2B", {0xD29, 0xD2A, 0xD2B}, "the range 0x0D29 to 0x0D2B is read as 3 IDs"},
      {"200..201", {0x200, 0x201}, "the range 0x0200 to 0x0201 is read as 2 IDs"},
      {"0CCA\xE2\x80\x93" "0CCB", {0xCCA, 0xCCB}, "the range 0x0CCA to 0x0CCB is read as 2 IDs"},
      {"0CCA \x96 0CCB", {0xCCA, 0xCCB}, "the range 0x0CCA to 0x0CCB is read as 2 IDs"},
      {"0CCA~0CCB", {0xCCA, 0xCCB}, "the range 0x0CCA to 0x0CCB is read as 2 IDs"},
      {"0x0E75 - 0E76 fence", {0xE75, 0xE76}, "the range 0x0E75 to 0x0E76 is read as 2 IDs"},
      // ... but where its note holds an ID, the range is warned, naming the note's ID.
      {"0CCA-0CD8 except 0CD0", {0xCCA, 0xCCB, 0xCCC, 0xCCD, 0xCCE, 0xCCF, 0xCD0, 0xCD1, 0xCD2,
                                  0xCD3, 0xCD4, 0xCD5, 0xCD6, 0xCD7, 0xCD8},
       "the range 0x0CCA to 0x0CD8 is read as 15 IDs, whatever its note says of 0x0CD0"},
      {"0x0D29 to 0x0D2B (not 0x0D2A)", {0xD29, 0xD2A, 0xD2B},
       "the range 0x0D29 to 0x0D2B is read as 3 IDs, whatever its note says of 0x0D2A"},
      // Ranges not read: the first ID, warned.
      {"0CD3-0CD0", {0xCD3},
       "range 0x0CD3 to 0x0CD0 runs backwards: only 0x0CD3 is read; write the lower first"},
      {"0x0CCA-3300", {0xCCA}, "only 0x0CCA of \"Q\" is read: write both ends alike"},
      {"0100-3FFF", {0x100},
       "only 0x0100 is read of the range to 0x3FFF, over 1024 IDs; write smaller ranges"},
      // Several IDs written alike: all, said.
      {"200,300, 0x400", {0x200, 0x300, 0x400}, "3 IDs are read from \"Q\""},
      {"0CCA; 0CCB", {0xCCA, 0xCCB}, "2 IDs are read from \"Q\""},
      {"[\"0x0CCA\", \"0x0CCB\"]", {0xCCA, 0xCCB}, "2 IDs are read from \"Q\""},
      {"0x0CCA, 0CCBh", {0xCCA, 0xCCB}, "2 IDs are read from \"Q\""},
      {"1A2 1A3 // two", {0x1A2, 0x1A3}, "2 IDs are read from \"Q\""},
      {"1A6 \xE3\x80\x81" "1A7", {0x1A6, 0x1A7}, "2 IDs are read from \"Q\""},
      // ... and before a note, which begins at words or a note mark, never at such a number.
      {"0CCA 0CCB tree", {0xCCA, 0xCCB}, "2 IDs are read from \"Q\""},
      {"0x0CCA, 0x0CCB, -- oaks", {0xCCA, 0xCCB}, "2 IDs are read from \"Q\""},
      {"0CCA; 0CCB; 0CCC; # three", {0xCCA, 0xCCB, 0xCCC}, "3 IDs are read from \"Q\""},
      {"0CCA\xEF\xBC\x8C" "0CCB oaks", {0xCCA, 0xCCB}, "2 IDs are read from \"Q\""},
      // More numbers not so written, or a further ID in a note: the first, warned.
      {"0CCA 3", {0xCCA}, onlyFirst},
      {"1A2/1A3", {0x1A2}, onlyFirst},
      {"0CCA:0CD8", {0xCCA}, onlyFirst},
      {"0CCA 0CCB 3 trees", {0xCCA}, onlyFirst},
      {"0CCA tree 0CCB", {0xCCA}, onlyFirst},
      // Three decimal numbers and more joined into one value are no ID: a date, a time, a
      // version, an address; with words, a title or a log's line, quiet; alone, no ID.
      {"Cleanup log 14.03.2024 12:05:33", {}, ""},
      {"made with mapper v2.0.1", {}, ""},
      {"2024-03-14 done, server 192.168.0.10", {}, ""},
      {"Removed 03/14/2024", {}, ""},
      {"0CCA oak, 2024-03-14", {0xCCA}, ""},
      {"2024-03-14", {}, noId},
      {"12:05", {0x12}, onlyFirst},
      // More than four digits: the ID as written, warned.
      {"0CCA0", {0xCCA0}, "0xCCA0 is read from \"Q\"; an ID has at most 4 digits"},
      {"00CCB", {0xCCB}, "0x0CCB is read from \"Q\"; an ID has at most 4 digits"},
      // ... a range's first among them: its end of eight digits and more replaces no digit of
      // an ID (the unit of the replaced digits once overflowed to 0, a division by zero).
      {"000000000000A-0000000B", {0xA}, "0x000A is read from \"Q\"; an ID has at most 4 digits"},
      // Words: nothing, warned.
      {"none", {}, noId},
      {"Beds", {}, noId},
      {"Bed", {}, noId},
      {"Add these", {}, noId},
      {"1a2g", {}, noId},
      {"10hr", {}, noId},
      {"0x", {}, noId},
      {"x12", {}, noId},
      // A number written as an ID beyond doubt after a sign or a word, where no ID stands: read,
      // warned.
      {"/1a2", {0x1A2}, "0x01A2 is read from \"Q\", unlike the list's lines"},
      {"B\xC3\xA4ume", {}, noId},
      // A letter O, l or I where a digit is meant: said so.
      {"0x0DO4", {}, "\"Q\": \"O\" is a letter, not zero: write 0x0D04"},
      {"0CCl tree", {}, "\"Q\": \"l\" is a letter, not one: write 0CC1"},
      {"1O2h", {}, "\"Q\": \"O\" is a letter, not zero: write 0102h"},
      {"Old", {}, noId},
      // Letters A to F alone, in a list with no ID of digits: words.
      {"bed near the door", {}, "\"Q\" is words, not the ID 0x0BED: if it is, write 0BED"},
      {"BED", {0xBED}, ""},  // alone, in upper case: an ID
      // Numbers that are no ID.
      {"70000", {}, notAnId},
      {"10000", {0x2710},
       "the list's IDs are read as decimal numbers, as 10000 is above FFFF in hexadecimal"},
      {"FFFFFFFFFF", {}, notAnId},
      {"-1", {}, notAnId},
      {"+-1", {}, noId},
      {"1.5", {}, notAnId},
      {"0.00E+00", {},
       "a spreadsheet made this ID a number; line ignored: set its column to Text, retype it"},
      {std::string(1, '\0'), {}, "\"<U+0000>\" holds a NUL character; line ignored: save as UTF-8"},
      // Nothing to read, and nothing said.
      {"", {}, ""},
      {"   \t", {}, ""},
      {"\xC2\xA0\xE3\x80\x80", {}, ""},
      {"# trees", {}, ""},
      {"  ; 1a2", {}, "\"Q\" is a comment as all are: write the IDs without \";\""},
      {"// rock", {}, ""},
      {"-- rock", {}, ""},
      {"\t//0CCA-0CD8", {}, "\"<tab>//0CCA-0CD8\" is a comment as all are: write the IDs without \"//\""},
      {"// rock\n0CCA\n//0CCB", {0xCCA}, ""},  // a comment that holds an ID, among IDs
      {"[", {}, ""},
      {"|---|---|", {}, ""},
      {"+", {}, ""},
      {"Trees:", {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("line \"" + c.line + "\"");
    for (const char* end : {"\n", "\r\n", ""}) {  // the last word ends at the line end too
      if (c.line.empty() && *end == '\0') continue;
      Loaded got = load(c.line + end);
      ASSERT_TRUE(got.status.ok());
      EXPECT_EQ(got.ids, c.ids);
      std::string said = c.said;
      if (said.find("\"Q\"") != std::string::npos && c.line != std::string(1, '\0')) {
        said.replace(said.find("\"Q\""), 3, "\"" + c.line + "\"");
      }
      if (!c.ids.empty() && said.find("0xID") != std::string::npos) {
        said.replace(said.find("0xID"), 4, itemText(c.ids[0]));
      }
      std::vector<std::string> expected;
      if (!said.empty()) expected.push_back("todelete.txt:1: " + said);
      if (c.line.find_first_of("\x96\xE9\xA0") != std::string::npos &&
          c.line.find("\xC2") == std::string::npos && !expected.empty()) {
        continue;  // an "ANSI" line's quote is shown in UTF-8: checked below
      }
      EXPECT_EQ(got.warnings, expected);
    }
  }
}

TEST(LoadDeletionList, TheLayoutOfTheWholeListDecidesWhatALineMeans) {
  // The same line read otherwise in another list: each list as a whole, what it yields and what
  // is said ("FILE: what").
  struct Case {
    const char* name;
    std::string text;
    std::vector<uint16_t> ids;
    std::vector<std::string> said;
  };
  const Case cases[] = {
      {"a spreadsheet's second column, under a heading",
       "Name,ID\r\nbush,0x0C84\r\ntree,0x0CCA\r\n",
       {0xC84, 0xCCA},
       {"todelete.txt: the IDs are read from the second field of each line, fields parted by "
        "\",\""}},
      {"a line that departs from the list's field",
       "bush\t0C84\ntree\t0CCA\n0CCB\ttall tree\n",
       {0xC84, 0xCCA, 0xCCB},
       {"todelete.txt: the IDs are read from the second field of each line, fields parted by "
        "tabs",
        "todelete.txt:3: field 1 of \"0CCB<tab>tall tree\" gives 0x0CCB; IDs are in field 2"}},
      {"a wiki table", "| Item | ID |\n|---|---|\n| bush | 0C84 |\n| tree | 0CCA |\n",
       {0xC84, 0xCCA},
       {"todelete.txt: the IDs are read from the second field of each line, fields parted by "
        "\"|\""}},
      {"a count in a field of its own", "0CCA, 3\n0CCB, 2\n", {0xCCA, 0xCCB}, {}},
      {"names before the IDs", "Tree 0CCA\nBush 0CCB\n", {0xCCA, 0xCCB},
       {"todelete.txt: the IDs are read after the words that begin each line"}},
      {"a numbered list", "1. 0CCA tree\n2. 0CCB bush\n3. 0D29 rock\n", {0xCCA, 0xCCB, 0xD29},
       {"todelete.txt: the numbers that begin the lines (\"1. \") are read as the list's "
        "numbering, not as IDs"}},
      {"five digits on every line, a house style", "0x00CCA\n0x00CCB\n", {0xCCA, 0xCCB}, {}},
      {"five digits on one line of four",
       "0E75\n0E750\n0x00E76\n0x0E77\n",
       {0xE75, 0xE750, 0xE76, 0xE77},
       {"todelete.txt:2: 0xE750 is read from \"0E750\"; an ID has at most 4 digits",
        "todelete.txt:3: 0x0E76 is read from \"0x00E76\"; an ID has at most 4 digits"}},
      {"letters and \"h\" where IDs have an \"h\"", "0CCAh ; tree\nCCEh ; stump\n",
       {0xCCA, 0xCCE}, {}},
      {"\"each\" where they have none", "0CCA\neach\n", {0xCCA},
       {"todelete.txt:2: \"each\" holds no ID; line ignored: write the ID first"}},
      {"letters alone where IDs have digits", "0CCA\nBED\nCCB\n", {0xCCA, 0xBED, 0xCCB}, {}},
      {"a wrapped note, unlike the list's IDs",
       "0CCA big tree by the well, and\r\na smaller one right next to it\r\n0CCB bush\r\n",
       {0xCCA, 0xCCB},
       {"todelete.txt:2: \"a smaller one right next t...\" is words, not the ID 0x000A: if "
        "it is, write 000A"}},
      {"a note that begins with a word written as the IDs are", "1a2 tree\nbed near the door\n",
       {0x1A2, 0xBED},
       {"todelete.txt:2: 0x0BED is read from \"bed near the door\"; if it is a note, put \"#\" "
        "first"}},
      {"comments that hold every ID", "#0CCA\n#0CCB\n", {},
       {"todelete.txt:1: \"#0CCA\" is a comment as all are: write the IDs without \"#\"",
        "todelete.txt:2: \"#0CCB\" is a comment as all are: write the IDs without \"#\""}},
      {"a comment that holds an ID, among IDs", "0CCA\n// 0CCB stays\n", {0xCCA}, {}},
      {"a heading and section titles", "Trees:\n0CCA\nRocks:\n0D29\n", {0xCCA, 0xD29},
       {"todelete.txt:3: \"Rocks:\" heads another group of IDs; its 1 ID is read too"}},
      // A number written unlike the list's IDs: read and warned of where they stand, with its
      // decimal reading; not read where none stands (a count in prose). Another key's value is
      // that key's, and quiet.
      {"decimal digits among IDs with \"0x\"", "0x0CCA\n0x0CCB\n1201\n0x0D29\n",
       {0xCCA, 0xCCB, 0x1201, 0xD29},
       {"todelete.txt:3: 1201 is read as 0x1201, unlike the list's IDs; if it is decimal, write "
        "0x04B1"}},
      {"three digits among four", "0CCA\n0CCB\n120 rocks\n0D29\n", {0xCCA, 0xCCB, 0x120, 0xD29},
       {"todelete.txt:3: 120 is read as 0x0120, unlike the list's IDs; if it is decimal, write "
        "0078"}},
      {"first on its line, as a plain line, where no ID stands first",
       "Item1=0x1F0B\nItem2=0x1F0C\nItem3=0x0CCA\n1201\n", {0x1F0B, 0x1F0C, 0xCCA, 0x1201},
       {"todelete.txt:4: 1201 is read as 0x1201, unlike the list's IDs; if it is decimal, write "
        "0x04B1"}},
      {"another key's value", "[Cleanup]\nCount=3\nItem1=0x1F0B\nItem2=0x1F0C\nItem3=0x0CCA\n",
       {0x1F0B, 0x1F0C, 0xCCA}, {}},
      {"a JSON object's other keys", "{\n \"radius\": 5,\n \"ids\": [\"0x0CCA\", \"0x0CCB\", \"0x0D29\"]\n}\n",
       {0xCCA, 0xCCB, 0xD29},
       {"todelete.txt:3: 3 IDs are read from \" \"ids\": [\"0x0CCA\", \"0x0CCB...\""}},
      {"a count in prose", "0CCA\n0CCB\n0D29\nand the 12 rocks\n", {0xCCA, 0xCCB, 0xD29},
       {"todelete.txt:4: 12 is not read: unlike the list's IDs, and where none stand; if one, "
        "write 0012"}},
      {"no style in two IDs", "0x0CCA\n0x0CCB\n12\n", {0xCCA, 0xCCB, 0x12}, {}},
      {"numbers of a digit or two, no house style", "2\n1234\n2\n50\n0x9\n1\n",
       {2, 0x1234, 2, 0x50, 9, 1}, {}},
      // Comments of other languages: block comments over lines, quiet as "#" is; the list's own
      // comment mark, a sign that begins its lines of words and stands before few of its IDs.
      {"a block comment over lines", "/* trees to go\n   0CCE stays */\n0CCA, /* tree */\n0CCB\n",
       {0xCCA, 0xCCB}, {}},
      {"Lua's, HTML's and their kin's", "--[[\n0CCE\n]]\n<!-- 0CCF -->\n0CCA (* 0D29 *)\n{- 0D2A -}\n",
       {0xCCA}, {}},
      {"a block comment that does not end", "0CCA\n0CCB /* to do\n0D29\n", {0xCCA, 0xCCB},
       {"todelete.txt:2: \"/*\" begins a comment that does not end; nothing after it is read"}},
      {"no block comment in a line comment", "# see /* below\n0CCA\n", {0xCCA}, {}},
      {"a Basic program's \"'\"", "' trees to go\n' 0x0CCE stays\n&H0CCA\n&H0CCB\n", {0xCCA, 0xCCB},
       {"todelete.txt:2: \"' 0x0CCE stays\" is a comment, as \"'\" begins this list's comments"}},
      {"a quoted reply", "0x0CCA\n0x0CCB\n> which ones?\n> 1201 and 0x0D29?\n", {0xCCA, 0xCCB},
       {"todelete.txt:4: \"> 1201 and 0x0D29?\" is a comment, as \">\" begins this list's "
        "comments"}},
      {"\"REM\"", "REM trees\nREM 0CCE stays\n0CCA\n", {0xCCA}, {}},
      {"bullets, some of words", "- 0CCA tree\n- 0CCB bush\n- and the rocks\n", {0xCCA, 0xCCB},
       {"todelete.txt:3: \"- and the rocks\" holds no ID; line ignored: write the ID first"}},
      {"quotes that close", "\"version\": \"2\"\n\"0x0CCA\"\n\"0x0CCB\"\n\"0x0D29\"\n",
       {0xCCA, 0xCCB, 0xD29}, {}},
      // Groups of IDs under headings: each after the list's first ID is said, with its count.
      {"YAML's keys", "delete:\n  - 0x0CCA\n  - 0x0CCB\nkeep:\n  - 0x0D29\n", {0xCCA, 0xCCB, 0xD29},
       {"todelete.txt:4: \"keep:\" heads another group of IDs; its 1 ID is read too"}},
      {"a JSON object's arrays",
       "{\n\"delete\": [\n\"0x0CCA\"\n],\n\"keep\": [\"0x0D29\", \"0x0D2A\"]\n}\n",
       {0xCCA, 0xD29, 0xD2A},
       {"todelete.txt:5: \"\"keep\": [\"0x0D29\", \"0x0D2A...\" heads another group of IDs; its 2 "
        "IDs are read too"}},
      {"an INI file's sections", "[Delete]\nItem1=0x0CCA\n[Keep]\nItem1=0x0D29\n", {0xCCA, 0xD29},
       {"todelete.txt:3: \"[Keep]\" heads another group of IDs; its 1 ID is read too"}},
      {"IDs under two labels on one line", "{\"delete\": [\"0x0CCA\"], \"keep\": [\"0x0D29\"]}",
       {0xCCA, 0xD29},
       {"todelete.txt:1: \"{\"delete\": [\"0x0CCA\"], \"ke...\" holds IDs under more than one label; "
        "all 2 are read"}},
      {"a heading with no ID under it, and one before any", "Trees:\n0CCA\nNotes:\nsee Ann\n",
       {0xCCA}, {"todelete.txt:4: \"see Ann\" holds no ID; line ignored: write the ID first"}},
      {"what is said of a group's lines comes after its heading's words",
       "0CCA\nKeep:\nnone\n0D29\n", {0xCCA, 0xD29},
       {"todelete.txt:2: \"Keep:\" heads another group of IDs; its 1 ID is read too",
        "todelete.txt:3: \"none\" holds no ID; line ignored: write the ID first"}},
      // The ID's field: the one of IDs hexadecimal beyond doubt, or the one its heading names;
      // the other fields' numbers are theirs.
      {"a sector before the ID", "3,0CCA,tree\n3,0CCB,bush\n12,0D29,rock\n", {0xCCA, 0xCCB, 0xD29},
       {"todelete.txt: the IDs are read from the second field of each line, fields parted by "
        "\",\""}},
      {"a heading's cell names the ID; coordinates and a hue",
       "Sector;Item ID;X;Y;Hue\n12;0x0CCA;1320;1045;0x0000\n13;0x0D29;1402;1101;0x0000\n",
       {0xCCA, 0xD29},
       {"todelete.txt: the IDs are read from the second field of each line, fields parted by "
        "\";\""}},
      {"a grid of IDs, with no heading", "0CCA,0CCB\n0D29,0D2A\n", {0xCCA, 0xCCB, 0xD29, 0xD2A},
       {"todelete.txt:1: 2 IDs are read from \"0CCA,0CCB\"",
        "todelete.txt:2: 2 IDs are read from \"0D29,0D2A\""}},
      // Where the ID stands on a line without fields: the number written as the list's IDs are.
      {"names, marks and labels before IDs",
       "dead tree = 0CCA\nbush: 0CCB\nrock - 0D29\nfence -> 0E75\nItem #0CCE\nid=0CCC\n",
       {0xCCA, 0xCCB, 0xD29, 0xE75, 0xCCE, 0xCCC}, {}},
      {"a count before the ID", "3 trees 0CCA\n0CCB\n0D29\n", {0xCCA, 0xCCB, 0xD29}, {}},
      {"a sign before the ID is no label", "0CCA\n/0CCB\n", {0xCCA, 0xCCB},
       {"todelete.txt:2: 0x0CCB is read from \"/0CCB\", unlike the list's lines"}},
      {"a word before the ID, where labels are", "ItemID: 0CCA\nItemID: 0CCB\nItemID: 0CCC\n"
       "Graphic 0x0D29\n",
       {0xCCA, 0xCCB, 0xCCC, 0xD29},
       {"todelete.txt:4: 0x0D29 is read from \"Graphic 0x0D29\", unlike the list's "
        "lines"}},
      // A symbol after the ID is a sign, as a blank is; a dash stuck to it at the line's start a
      // bullet; a range's end of fewer digits, the first ID's last digits.
      {"emoji and dingbats", "0CCA\xF0\x9F\x8C\xB3\n0CCB\xE2\x9C\x94\xEF\xB8\x8F\n"
       "0D29\xE2\x98\x85moss\n",
       {0xCCA, 0xCCB, 0xD29}, {}},
      {"dashes stuck to IDs", "-0cca\n\xE2\x80\x93" "0CCB\n-0x0D29 oak\n", {0xCCA, 0xCCB, 0xD29},
       {}},
      {"shortened range ends", "0725-27\n0x0D29-2B\n",
       {0x725, 0x726, 0x727, 0xD29, 0xD2A, 0xD2B},
       {"todelete.txt:1: the range 0x0725 to 0x0727 is read as 3 IDs",
        "todelete.txt:2: the range 0x0D29 to 0x0D2B is read as 3 IDs"}},
      // A numbered list, numbered "1." and "2)", among lines of words.
      {"numbered lines of words", "Please remove:\n1. the big tree\n2) the bush\nthanks\n3. the cart\n",
       {},
       {"todelete.txt: the numbers that begin the lines (\"1. \") are read as the list's numbering, "
        "not as IDs",
        "todelete.txt:2: \"1. the big tree\" holds no ID; line ignored: write the ID first",
        "todelete.txt:3: \"2) the bush\" holds no ID; line ignored: write the ID first",
        "todelete.txt:4: \"thanks\" holds no ID; line ignored: write the ID first",
        "todelete.txt:5: \"3. the cart\" holds no ID; line ignored: write the ID first"}},
      // Decimal by the list's own evidence.
      {"a number above FFFF as hexadecimal", "3274\n12000\n3275-3276\n", {0xCCA, 0x2EE0, 0xCCB, 0xCCC},
       {"todelete.txt:2: the list's IDs are read as decimal numbers, as 12000 is above FFFF in "
        "hexadecimal",
        "todelete.txt:3: the range 0x0CCB to 0x0CCC is read as 2 IDs"}},
      {"a heading that says decimal", "IDs (decimal):\n3274\n3275\n", {0xCCA, 0xCCB},
       {"todelete.txt:1: the list's IDs are read as decimal numbers, as its heading says"}},
      {"a letter: hexadecimal after all", "0CCA\n12000\n", {0xCCA},
       {"todelete.txt:2: \"12000\" is not an item ID (0 to FFFF); line ignored"}},
      {"above 65535: no decimal either", "3274\n12000\n70000\n", {0x3274},
       {"todelete.txt:2: \"12000\" is not an item ID (0 to FFFF); line ignored",
        "todelete.txt:3: \"70000\" is not an item ID (0 to FFFF); line ignored"}},
      // "thru" and "through" join a range as "to" does.
      {"thru and through", "0CD0 thru 0CD1\n0x0D29 through 0x0D2A\n", {0xCD0, 0xCD1, 0xD29, 0xD2A},
       {"todelete.txt:1: the range 0x0CD0 to 0x0CD1 is read as 2 IDs",
        "todelete.txt:2: the range 0x0D29 to 0x0D2A is read as 2 IDs"}},
      {"\"--\" and words after the ID: a note, as after \"#\"", "0x0CCA -- see 0x0CCB\n", {0xCCA},
       {}},
      // Several IDs before a note, in a list of one ID a line with a trailing comma; the first
      // line, no cells, is no heading of fields.
      {"an array of IDs, some lines of several", "REMOVE = {\n  0x0cca,  # oak\n  0x0ccb,\n"
       "  0x0d29, 0x0d2a,  # bush\n}\n",
       {0xCCA, 0xCCB, 0xD29, 0xD2A},
       {"todelete.txt:4: 2 IDs are read from \"  0x0d29, 0x0d2a,  # bush\""}},
      // "$" is hexadecimal; in a list written so, braces are comments, and a bare number is
      // written unlike the IDs.
      {"Pascal's constants", "{ to remove, 0x0001 }\nIds: array[0..2] of Word = (\n"
       "$0CCA, (* oak *)\n$0cd0, { pine }\n$1A01);\n",
       {0xCCA, 0xCD0, 0x1A01}, {}},
      {"a label after a letter, and no ID after it", "$0CCA\n$0CD0\n$1A01\nA: array[0..2] of Word =\n",
       {0xCCA, 0xCD0, 0x1A01}, {}},
      {"assembler's words before the ID", "dc.w $0cca ; oak\ndc.w $0ccb\ndc.w $1a01 ; rock\n",
       {0xCCA, 0xCCB, 0x1A01}, {}},
      // Where IDs stand first on their lines, one amid words departs: read, warned; a list of
      // labels before IDs is its own layout.
      {"an aside among bullets", "- 0CCA\n- 0CCB\n- 0D29\n- oh wait leave 0ccc alone\n",
       {0xCCA, 0xCCB, 0xD29, 0xCCC},
       {"todelete.txt:4: 0x0CCC is read amid words: \"- oh wait leave 0ccc alone\"; if a note, "
        "put \"#\" first"}},
      {"labels before every ID", "oak: 0CCA\nwillow 0CCB\nbush 0D29 small\n",
       {0xCCA, 0xCCB, 0xD29},
       {"todelete.txt: the IDs are read after the words that begin each line"}},
      // A digit fewer or more than the list's IDs have, with a notation too: warned.
      {"a lost digit with \"0x\"", "0x0CCA\n0x0CCB\n0x0D0\n0xD0C\n0x0D29\n",
       {0xCCA, 0xCCB, 0xD0, 0xD0C, 0xD29},
       {"todelete.txt:3: \"0x0D0\" is read as 0x00D0, a digit short of the list's IDs",
        "todelete.txt:4: \"0xD0C\" is read as 0x0D0C, a digit short of the list's IDs"}},
      {"a letter first with \"h\"", "0CCAh\n0CCBh\n0D29h\nCCEh\n", {0xCCA, 0xCCB, 0xD29, 0xCCE},
       {}},
      // A table's cells follow CSV's quoting: a quoted cell's separators and doubled quotes are
      // its text, and no comment begins in it.
      {"quoted cells", "Name,ID\r\n\"Sign \"\"Inn\"\"\",0x0BD2\r\n\"Tree, large\",0x0CCA\r\n"
       "Bush,0x0D29\r\n",
       {0xBD2, 0xCCA, 0xD29},
       {"todelete.txt: the IDs are read from the second field of each line, fields parted by "
        "\",\""}},
      {"three quotes at a line's start", "0CCA\n\"\"\"\n0CCB\n\"\"\"\n0CCC\n", {0xCCA, 0xCCC}, {}},
      // JSON's numbers are decimal; the IDs are the values of the key that names one.
      {"JSON objects", "[\n{\"hue\": 1153, \"graphic\": 3274, \"x\": 1200},\n"
       "{\"hue\": 0, \"graphic\": 3275, \"x\": 1201}\n]\n",
       {0xCCA, 0xCCB},
       {"todelete.txt:2: the list's IDs are read as decimal numbers, as JSON writes numbers"}},
      {"a comment that says decimal", "# IDs, decimal\n3274\n3275\n", {0xCCA, 0xCCB},
       {"todelete.txt:1: the list's IDs are read as decimal numbers, as its heading says"}},
      // Every line that holds a number begins with "#" and a word: directives, not comments;
      // a bare number among "0x" IDs there is read and warned of.
      {"a C header", "#ifndef TREES_H\n#define OAK 0x0CCA\n#define WILLOW 0x0CCB // tall\n"
       "#define BUSH 0x0D29\n#define COUNT 3\n#endif\n",
       {0xCCA, 0xCCB, 0xD29, 3},
       {"todelete.txt: the IDs are read after the words that begin each line",
        "todelete.txt:5: 3 is read as 0x0003, unlike the list's IDs; if it is a count, put \"#\" "
        "first"}},
      {"comments that begin with a word, among IDs", "#define OAK 0x0CCA\n0CCB\n", {0xCCB}, {}},
      // One thing said of a line: the group it heads, not also its IDs; the map says nothing
      // more of a line the list warned of (items_not_found_test.cc).
      {"a heading that opens a comment that does not end", "Trees:\n0CCA\nBushes: 0D29 /* x\n0D2A\n",
       {0xCCA, 0xD29},
       {"todelete.txt:3: \"/*\" begins a comment that does not end; nothing after it is read"}},
      // A label with its IDs on its line is the list's layout, no heading of a group.
      // A sign that begins most lines that hold IDs is the list's format, never its comment
      // mark: a bullet and a box, a tag, a quoted reply's mark.
      {"a bullet and a box before every ID", "- [x] 0CCA oak\n- [x] 0CCB\n- [x] 0D29 rock\n",
       {0xCCA, 0xCCB, 0xD29}, {}},
      {"a tag before every ID",
       "<row><id>0x0CCA</id><name>oak</name></row>\n<row><id>0x0CCB</id></row>\n"
       "<row><id>0x0D29</id><name>rock</name></row>\n",
       {0xCCA, 0xCCB, 0xD29},
       {"todelete.txt: the IDs are read after the words that begin each line"}},
      {"markup's tags around every ID",
       "<ul>\n<li>0x0CCA oak</li>\n<li>0x0CCB oak</li>\n<li>0x0D29 rock</li>\n</ul>\n",
       {0xCCA, 0xCCB, 0xD29},
       {"todelete.txt: the IDs are read after the words that begin each line"}},
      {"YAML's items, a label on every line",
       "- id: 0x0CCA\n  name: oak\n  hue: 0\n- id: 0x0CCB\n  name: pine\n  hue: 1153\n",
       {0xCCA, 0xCCB}, {}},
      {"a reply's mark before every ID", "> 0CCA oak\n> 0CCB\n> 0D29 rock\n", {0xCCA, 0xCCB, 0xD29},
       {}},
      {"XML's attributes", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<statics>\n"
       "  <item id=\"0x0CCA\" name=\"oak\" />\n  <item id=\"0x0CCB\" hue=\"0x0000\" />\n"
       "  <!-- <item id=\"0x0CCC\" /> -->\n</statics>\n",
       {0xCCA, 0xCCB}, {}},
      // Labelled values: the ID is the value of the label that names one; other labels' values
      // are theirs, quiet; letters A to F in a label are words; a label on every line is the
      // layout; after an ID first on its line, labels are its note but for IDs beyond doubt.
      {"the label that names the ID, among others",
       "ID: 0x0CCA  Name: oak  Hue: 0  Height: 20\nID: 0x0CCB  Name: oak  Hue: 0  Height: 20\n"
       "ID: 0x0D10  Name: fern  Hue: 1153  Height: 2\n",
       {0xCCA, 0xCCB, 0xD10}, {}},
      {"the label that names the ID, then another in the next field",
       "ID 0CCA; Count: 12\nID 0CCB; Count: 4\nID 0D29; Count: 1\n", {0xCCA, 0xCCB, 0xD29}, {}},
      {"a name of the ID in any case, with \"_\"",
       "Tile_ID = 0x0CCA, hue = 0, count = 12\nTILE_ID = 0x0CCB, hue = 1153, count = 3\n"
       "tileid = 0x0D29, hue = 0, count = 1\n",
       {0xCCA, 0xCCB, 0xD29}, {}},
      {"labels that name no ID, and no ID", "name=oak hue=0 x=12 y=44\n0CCA\n0CCB\n0D29\n",
       {0xCCA, 0xCCB, 0xD29}, {}},
      {"a log's label on every line, and coordinates",
       "12:05:33 removed ItemID=0x0CCA x=1234 y=567 z=0\n"
       "12:05:41 removed ItemID=0x0CCB x=1236 y=570 z=0\n",
       {0xCCA, 0xCCB}, {}},
      {"a label on every line", "ID: 0CCA\nID: 0CCB\nID: 0D29 rock\n", {0xCCA, 0xCCB, 0xD29}, {}},
      {"letters A to F in labels", "bad fence: 0x0851\ndead bush: 0x0CCB\nface: 0x0D29\n",
       {0x851, 0xCCB, 0xD29}, {}},
      {"a note's labels after the ID", "0x0CE3 palm  x=1234 y=567\n0x0CE4 palm  x=1240 y=560\n"
       "0x0D29 rock\n",
       {0xCE3, 0xCE4, 0xD29}, {}},
      {"IDs beyond doubt under a label after the ID", "0x0CCA trees: 0x0CCB 0x0CCC\n0x0D29\n0x0D2A\n",
       {0xCCA, 0xCCB, 0xCCC, 0xD29, 0xD2A},
       {"todelete.txt:1: \"0x0CCA trees: 0x0CCB 0x0CC...\" holds IDs under more than one label; "
        "all 3 are read"}},
      {"words then IDs, and another label's value", "DELETE FROM statics\n"
       "WHERE item_id IN (0x0C9E, 0x0C9F,\n                  0x0CA0)   -- reeds\n  AND map = 0;\n",
       {0xC9E, 0xC9F, 0xCA0},
       {"todelete.txt:2: 2 IDs are read from \"WHERE item_id IN (0x0C9E, ...\""}},
      // Text struck out is withdrawn; a checklist reads its ticked lines.
      {"text struck out", "0CCA\n~~0CCB~~\n<s>0D29</s> 0D2A\n<STRIKE>0D2B</STRIKE>\n",
       {0xCCA, 0xD2A},
       {"todelete.txt:2: \"~~0CCB~~\" is struck out; not read",
        "todelete.txt:4: \"<STRIKE>0D2B</STRIKE>\" is struck out; not read"}},
      {"a strike that does not close on its line", "0CCA ~~ approx\n~~0CCB\n0D29\n",
       {0xCCA, 0xD29}, {"todelete.txt:2: \"~~0CCB\" is struck out; not read"}},
      {"boxes ticked and not", "- [x] 0CCA\n- [ ] 0CCB\n- [X] 0CCC tall\n", {0xCCA, 0xCCC},
       {"todelete.txt:2: \"- [ ] 0CCB\" is not read, as its box is not ticked"}},
      {"no box ticked", "- [ ] 0CCA\n- [ ] 0CCB\n", {0xCCA, 0xCCB}, {}},
      // Code around the IDs: its lines of no number are quiet, its other numbers no IDs; a line
      // of words in a plain list is still warned of.
      {"a Lua table", "local ids = {\n  0x0CCA,\n  0x0CCB, -- oak\n}\nreturn ids\n", {0xCCA, 0xCCB},
       {}},
      {"Pascal's array on a line", "const\n  Ids: array[0..1] of Word = ($0CCA, $0CCB);\n"
       "  Count = 2;\n{ done }\n",
       {0xCCA, 0xCCB},
       {"todelete.txt:2: 2 IDs are read from \"  Ids: array[0..1] of Word...\""}},
      {"a C array's bound", "const unsigned short ids[3] = {\n    0x0CCA, 0x0CCB,\n    0x0D29\n};\n",
       {0xCCA, 0xCCB, 0xD29},
       {"todelete.txt:2: 2 IDs are read from \"    0x0CCA, 0x0CCB,\""}},
      {"a line of words in a plain list", "0CCA\n0CCB\nreturn remove\n", {0xCCA, 0xCCB},
       {ignoredLine(3, "return remove")}},
      {"a label of two IDs after a heading", "Trees:\n0CCA\nBushes: 0D29, 0D2A\n",
       {0xCCA, 0xD29, 0xD2A}, {"todelete.txt:3: 2 IDs are read from \"Bushes: 0D29, 0D2A\""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Loaded got = load(c.text);
    ASSERT_TRUE(got.status.ok());
    EXPECT_EQ(got.ids, c.ids);
    EXPECT_EQ(got.warnings, c.said);
  }
}

TEST(LoadDeletionList, TheIdsOfARangeAreMarkedAsSpannedAndDecimalDigitsKeepTheirReading) {
  MemEnv env;
  env.put("todelete.txt", "3274-3276\n0CCA\n1234 tree\n0D29-0D2A\n0x0500 (1280)\n");
  DeletionList list;
  CollectingReporter reporter;
  ASSERT_TRUE(loadDeletionList(&env, "todelete.txt", &list, &reporter).ok());
  EXPECT_EQ(list.ids(), (std::vector<uint16_t>{0x3274, 0x3275, 0x3276, 0xCCA, 0x1234, 0xD29,
                                               0xD2A, 0x500}));
  const std::vector<bool> spanned = {false, true, true, false, false, false, true, false};
  for (size_t i = 0; i < spanned.size(); ++i) EXPECT_EQ(list.spanned(i), spanned[i]) << i;
  const int32_t none = DeletionList::kNoDecimalReading;
  EXPECT_EQ(list.decimalReadings(),
            (std::vector<int32_t>{3274, 3275, 3276, none, 1234, none, none, none}));
}

TEST(LoadDeletionList, APlainLineReadFromItsBytesIsReadAsTheLexerReadsIt) {
  // A plain line (blanks, an ID with a decimal digit, blanks) is read straight from its bytes,
  // and its kind found once for its ID's form; with a vertical tab before its line end, a blank
  // to the lexer, it is read token by token. Both give the same list and say the same, but for
  // the tab the quotes show, in lists of many layouts and of IDs of every form.
  std::vector<std::string> lists = {
      "0CCA\n0x0CCB\n1201\n12\n0\n00000001\nFFFF0\n12345\n01234\n123456789\nabc1\nABC1\n"
      "0XAbC1\n",
      "0x0CCA\n0x0CCB\n0x0D29\n1201\n120\n5\n0x12\n",
      "0x0CCA\n0x0CCB\n0x0D29\n0x0D2A\n0x0D2B\n0x0D2C\n0x0D2D\n1201\n10\n01\n, 1201\n",
      "3274\n12000\n65535\n70000\n3275\n",
      "3274\n12000\n65535\n3275\n",
      "Name,ID\nbush,0C84\ntree,0CCA\n0CCB\n1201\n",
      "Tree 0CCA\nBush 0CCB\n0D29\n1201\n",
      "Item1=0x1F0B\nItem2=0x1F0C\nItem3=0x0CCA\n1201\n 7\n\t 0008 \n",
      "0CCA\n0CCB\n0D29\n120\nKeep:\n0D2A\n",
      "1,ABC4\n2,ABC5\nABC1\nABC2\n",  // the field of IDs hexadecimal beyond doubt
  };
  // And IDs of random forms.
  uint32_t seed = 40;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 16; };
  std::string random;
  for (int line = 0; line < 300; ++line) {
    std::string digits;
    const uint32_t length = 1 + next() % 8;
    for (uint32_t k = 0; k < length; ++k) digits += "0123456789abcdefABCDEF0000"[next() % 26];
    random += std::string(next() % 3, ' ') + (next() % 3 == 0 ? "0x" : "") + digits + "\n";
  }
  lists.push_back(random);
  for (const std::string& list : lists) {
    for (const char* end : {"\n", "\r\n"}) {
      std::string plain, tabbed;
      for (size_t from = 0, at; (at = list.find('\n', from)) != std::string::npos; from = at + 1) {
        plain += list.substr(from, at - from) + end;
        tabbed += list.substr(from, at - from) + "\v" + end;
      }
      SCOPED_TRACE(plain.substr(0, 60));
      MemEnv env;
      env.put("todelete.txt", plain);
      DeletionList fast;
      CollectingReporter fastSaid;
      ASSERT_TRUE(loadDeletionList(&env, "todelete.txt", &fast, &fastSaid).ok());
      env.put("todelete.txt", tabbed);
      DeletionList slow;
      CollectingReporter slowSaid;
      ASSERT_TRUE(loadDeletionList(&env, "todelete.txt", &slow, &slowSaid).ok());
      EXPECT_EQ(fast.ids(), slow.ids());
      EXPECT_EQ(fast.lines(), slow.lines());
      EXPECT_EQ(fast.decimalReadings(), slow.decimalReadings());
      EXPECT_EQ(fast.warnedLines(), slow.warnedLines());
      std::vector<std::string> said = slowSaid.warnings;
      for (std::string& w : said) {
        for (size_t at; (at = w.find("<U+000B>")) != std::string::npos;) w.erase(at, 8);
      }
      EXPECT_EQ(fastSaid.warnings, said);
    }
  }
}

TEST(LoadDeletionList, EachLineIsDecodedOnItsOwn) {
  // "Fu\xDF\x96" is "Fu" and a letter of UTF-8 (U+07D6), or "Fu", sharp s and en dash in ANSI:
  // well-formed UTF-8 is read as such, so no dash separates the IDs.
  const std::string utf8 =
      "1AC Fu\xDF\x96"
      "1AD";
  // "caf\xE9\x96" is no UTF-8: its bytes are read as ANSI, and the en dash separates the IDs.
  const std::string ansi =
      "1AE caf\xE9\x96"
      "1AF";
  const std::string warning = partlyRead(2, "0x01AE",
                                         "1AE caf\xC3\xA9\xE2\x80\x93"
                                         "1AF");
  // Whatever the other lines hold, before or after, more than 64 KiB away or not, and whatever
  // byte-order mark the file starts with: each line gives the same.
  const std::string far = std::string(70000, ' ');
  for (const std::string& before : {std::string(), std::string("\xEF\xBB\xBF")}) {
    for (const std::string& after : {std::string("1B0 caf\xE9\n"), std::string("1B0 \xC3\xA9\n")}) {
      SCOPED_TRACE(::testing::PrintToString(before + after));
      Loaded got = load(before + utf8 + "\n" + ansi + "\n" + after);
      EXPECT_EQ(got.ids, (std::vector<uint16_t>{0x1AC, 0x1AE, 0x1B0}));
      EXPECT_EQ(got.warnings, std::vector<std::string>{warning});
      Loaded apart = load(before + after + far + "\n" + utf8 + "\n" + ansi + "\n");
      EXPECT_EQ(apart.ids, (std::vector<uint16_t>{0x1B0, 0x1AC, 0x1AE}));
      EXPECT_EQ(apart.warnings,
                std::vector<std::string>{warning.substr(0, 13) + "4" + warning.substr(14)});
    }
  }
}

TEST(LoadDeletionList, AUtf16ListIsReadAsAnEightBitOneIs) {
  // Dashes and spaces beyond ASCII between two IDs, a letter beyond ASCII after one, a heading,
  // a decimal in brackets, notes in Latin, Cyrillic and Chinese letters, and a character beyond
  // U+FFFF, in both byte orders. A quote shows the characters, in UTF-8.
  struct Case {
    std::u16string line;
    std::vector<uint16_t> ids;
    std::string said;  // after "todelete.txt:1: "
  };
  const Case cases[] = {
      {u"0CCA\u20130CCB", {0xCCA, 0xCCB}, "the range 0x0CCA to 0x0CCB is read as 2 IDs"},
      {u"0CCA \u2212 0CCB", {0xCCA, 0xCCB}, "the range 0x0CCA to 0x0CCB is read as 2 IDs"},
      {u"\u00A00E75 fence", {0xE75}, ""},
      {u"1A2\u00A01A3", {0x1A2, 0x1A3}, "2 IDs are read from \"1A2\xC2\xA0" "1A3\""},
      {u"0x01A2 (418)", {0x1A2}, ""},
      {u"B\u00E4ume", {},
       "\"B\xC3\xA4ume\" holds no ID; line ignored: write the ID first"},
      {u"1A2 \U0001F332 1A3", {0x1A2},
       "only 0x01A2 of \"1A2 \xF0\x9F\x8C\xB2 1A3\" is read: put one ID on each line"},
      {u"1A2 caf\u00E9", {0x1A2}, ""},
      {u"1A2 \u0434\u0435\u0440\u0435\u0432\u043E", {0x1A2}, ""},
      {u"1A2 \u6811\u6728", {0x1A2}, ""},
  };
  for (const Case& c : cases) {
    for (bool bigEndian : {false, true}) {
      SCOPED_TRACE(c.said + (bigEndian ? ", big-endian" : ", little-endian"));
      const std::string mark = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
      Loaded got = load(mark + unmarkedUtf16(c.line + u"\r\n", bigEndian));
      EXPECT_EQ(got.ids, c.ids);
      EXPECT_EQ(got.warnings, c.said.empty() ? std::vector<std::string>{}
                                             : std::vector<std::string>{"todelete.txt:1: " + c.said});
    }
  }
}

TEST(LoadDeletionList, UTF16AppendedAfterEightBitTextIsReadAsSuch) {
  // Notepad's text, then lines that a program writing UTF-16 added, with a line end before them
  // or none, with a byte-order mark or none, in either byte order.
  auto utf16 = [](const std::string& ascii, bool bigEndian) {
    std::string out;
    for (char c : ascii) out += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
    return out;
  };
  const std::string said =
      "from this line on, the list is read as UTF-16 text, which a program added to it";
  for (bool bigEndian : {false, true}) {
    for (const std::string& mark : {std::string(), std::string(bigEndian ? "\xFE\xFF" : "\xFF\xFE")}) {
      for (const std::string& before : {std::string("0CCA\r\n0CCB\r\n"), std::string("0CCA\r\n0CCB")}) {
        // Big-endian text with no mark right after a character reads as little-endian text from
        // that character on, as well: Windows' programs write little-endian.
        if (bigEndian && mark.empty() && before.back() == 'B') continue;
        SCOPED_TRACE(::testing::PrintToString(before + mark) + (bigEndian ? " BE" : " LE"));
        Loaded got = load(before + mark + utf16("0D29\r\n0D2A\r\n", bigEndian));
        EXPECT_EQ(got.ids, (std::vector<uint16_t>{0xCCA, 0xCCB, 0xD29, 0xD2A}));
        EXPECT_EQ(got.lines, (std::vector<uint64_t>{1, 2, 3, 4}));
        EXPECT_EQ(got.warnings, std::vector<std::string>{"todelete.txt:3: " + said});
      }
    }
  }
}

TEST(LoadDeletionList, AnOldMacsTextIsReadInItsOwnCodePage) {
  // CR line ends alone: Mac Roman, whose en dash (0xD0) Windows-1252 calls a letter.
  Loaded mac = load("0CD0\xD0" "0CD2 fence\r0E75 caf\x8E\r");
  EXPECT_EQ(mac.ids, (std::vector<uint16_t>{0xCD0, 0xCD1, 0xCD2, 0xE75}));
  EXPECT_EQ(mac.warnings,
            std::vector<std::string>{"todelete.txt:1: the range 0x0CD0 to 0x0CD2 is read as 3 IDs"});
  // The same bytes with CR LF: Windows-1252, a letter after the ID.
  Loaded windows = load("0CD0\xD0" "0CD2 fence\r\n0E75\r\n");
  EXPECT_EQ(windows.ids, std::vector<uint16_t>{0xE75});
}

TEST(LoadDeletionList, CommentLinesCountAsLinesAndLeaveTheOthersAsTheyWere) {
  Loaded got = load("# trees by the river\n1a2\n// rocks\r\n0CCA-0CCB\n  ; 7\nnone\n7");
  EXPECT_EQ(got.ids, (std::vector<uint16_t>{0x1A2, 0xCCA, 0xCCB, 7}));
  EXPECT_EQ(got.lines, (std::vector<uint64_t>{2, 4, 4, 7}));
  EXPECT_EQ(got.warnings,
            (std::vector<std::string>{"todelete.txt:4: the range 0x0CCA to 0x0CCB is read as 2 IDs",
                                      ignoredLine(6, "none")}));
}

TEST(LoadDeletionList, AQuotedLineShowsItsTextCutToTwentySixColumns) {
  // As its writer sees it in an editor: characters of any script as they are, a tab and the
  // characters an editor does not show named, bytes that are no text by their codes; at most 26
  // columns (a wide character of East Asian scripts takes two, an accent none), then "...".
  struct Case {
    const char* name;
    std::string bytes;
    std::string shown;
  };
  const std::string many = "n " + std::string(30, '2') + " " + std::string(30, '3');
  std::string accents = "n ";
  for (int i = 0; i < 30; ++i) accents += "\xC3\xA9";
  std::string wide = "n ";
  for (int i = 0; i < 30; ++i) wide += "\xE6\xA0\x91";  // a Chinese character, two columns
  const Case cases[] = {
      {"printable ASCII", "n \"bush\" \\ zz\n", "n \"bush\" \\ zz"},
      {"a tab and a letter beyond ASCII", "n\tcaf\xC3\xA9\n", "n<tab>caf\xC3\xA9"},
      {"invisible characters", "n\xE2\x80\x8E\x01 2\n", "n<U+200E><U+0001> 2"},
      {"an accent that combines", "n cafe\xCC\x81 2\n", "n cafe\xCC\x81 2"},
      {"exactly 26 columns", "n " + std::string(24, '2') + "\n", "n " + std::string(24, '2')},
      {"a longer line", many + "\n", many.substr(0, 26) + "..."},
      {"letters beyond ASCII up to the limit", accents + " 2\n",
       accents.substr(0, 2 + 24 * 2) + "..."},
      {"wide characters up to the limit", wide + " 2\n", wide.substr(0, 2 + 12 * 3) + "..."},
      {"letters of an \"ANSI\" code page", "n " + std::string(30, '\xE9') + " 2\n",
       accents.substr(0, 2 + 24 * 2) + "..."},
      // Six escapes fill 24 columns of 26; the 7th would pass them, and is left out whole.
      {
          "bytes that are no character of the code page",
          "n " + std::string(30, '\x81') + " 2\n",
          "n \\x81\\x81\\x81\\x81\\x81\\x81...",
      },
      {"UTF-16", utf16le("n ") + std::string("\xE9\x00", 2) + utf16le(" 2").substr(2),
       "n \xC3\xA9 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Loaded got = load(c.bytes);
    ASSERT_EQ(got.warnings.size(), 1u);
    EXPECT_TRUE(got.ids.empty());
    EXPECT_EQ(got.warnings[0], ignoredLine(1, c.shown));
  }
}

// An Env whose "ANSI" code page is not Windows-1252: the Cyrillic letters of Windows-1251 (0xC0
// to 0xFF are U+0410 to U+044F), and the pair CA F7, the Chinese code page's character for
// "tree"; any other byte is no character.
class CodePageEnv : public EnvWrapper {
 public:
  explicit CodePageEnv(Env* target) : EnvWrapper(target) {}
  bool decodeAnsi(const std::string& bytes, std::u32string* chars) override {
    chars->clear();
    for (size_t i = 0; i < bytes.size(); ++i) {
      const unsigned char b = static_cast<unsigned char>(bytes[i]);
      if (b == 0xCA && i + 1 < bytes.size() && bytes[i + 1] == '\xF7') {
        *chars += U'\u6811';
        ++i;
      } else if (b >= 0xC0) {
        *chars += static_cast<char32_t>(0x410 + b - 0xC0);
      } else if (b < 0x80) {
        *chars += b;
      } else {
        *chars += kNoCharacter;
      }
    }
    return true;
  }
};

TEST(LoadDeletionList, AQuoteShowsEightBitTextInTheSystemsCodePage) {
  // The bytes of no code page the reader knows are what the Env's code page makes of them, one
  // character a byte or a pair; a byte that is no character there is shown by its code, and so
  // is every byte of a run the page reads as pairs that holds one.
  struct Case {
    std::string line;
    std::string shown;
  };
  std::string letters;  // 21 Cyrillic capital Ka
  for (int i = 0; i < 21; ++i) letters += "\xD0\x9A";
  const Case cases[] = {
      {"none \xE4\xE5\xF0\xE5\xE2\xEE 5",
       "none \xD0\xB4\xD0\xB5\xD1\x80\xD0\xB5\xD0\xB2\xD0\xBE 5"},
      {"none \xCA\xF7 5", "none \xE6\xA0\x91 5"},
      {"none \xE4\x98\xE5 5", "none \xD0\xB4\\x98\xD0\xB5 5"},
      {"none \xCA\xF7\x98 5", "none \\xCA\\xF7\\x98 5"},
      {"none " + std::string(30, '\xCA') + " 5", "none " + letters + "..."},  // 26 columns
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    MemEnv mem;
    mem.put("todelete.txt", c.line + "\n");
    CodePageEnv env(&mem);
    DeletionList list;
    CollectingReporter reporter;
    ASSERT_TRUE(loadDeletionList(&env, "todelete.txt", &list, &reporter).ok());
    EXPECT_TRUE(list.ids().empty());
    EXPECT_EQ(reporter.warnings, std::vector<std::string>{ignoredLine(1, c.shown)});
  }
}

// An Env that acts as Japanese Windows: its "ANSI" code page Shift-JIS, of which it knows the
// ideographic space (81 40), the full-width digit two (82 51) and the characters for "tree" and
// "grass" (96 D8, 91 90); any other pair or byte beyond ASCII is no character.
class JapaneseEnv : public EnvWrapper {
 public:
  explicit JapaneseEnv(Env* target) : EnvWrapper(target) {}
  bool decodeAnsi(const std::string& bytes, std::u32string* chars) override {
    chars->clear();
    for (size_t i = 0; i < bytes.size(); ++i) {
      const unsigned char b = static_cast<unsigned char>(bytes[i]);
      if (b < 0x80) {
        *chars += b;
        continue;
      }
      const std::string pair = bytes.substr(i, 2);
      ++i;
      *chars += pair == "\x81\x40" ? U'\u3000' : pair == "\x82\x51" ? U'\uFF12'
                : pair == "\x96\xD8" ? U'\u6728' : pair == "\x91\x90" ? U'\u8349' : kNoCharacter;
    }
    return true;
  }
};

TEST(LoadDeletionList, OnJapaneseWindowsANoteAfterAnIdeographicSpaceIsQuiet) {
  const std::string list =
      "0CCA\x81\x40\x96\xD8\r\n0CCB\x81\x40\x91\x90\x81\x40\x82\x51\x96\xD8\r\nnone \x96\xD8\r\n";
  MemEnv mem;
  mem.put("todelete.txt", list);
  JapaneseEnv env(&mem);
  DeletionList japanese;
  CollectingReporter reporter;
  ASSERT_TRUE(loadDeletionList(&env, "todelete.txt", &japanese, &reporter).ok());
  EXPECT_EQ(japanese.ids(), (std::vector<uint16_t>{0xCCA, 0xCCB}));
  // Line 3's quote shows the characters that Notepad shows there.
  EXPECT_EQ(reporter.warnings, std::vector<std::string>{ignoredLine(3, "none \xE6\x9C\xA8")});
  // Where the system has no such page, the bytes are Windows-1252's, or none of its characters:
  // the same IDs, and the quote shows the bytes.
  Loaded elsewhere = load(list);
  EXPECT_EQ(elsewhere.ids, (std::vector<uint16_t>{0xCCA, 0xCCB}));
  EXPECT_EQ(elsewhere.warnings,
            std::vector<std::string>{ignoredLine(3, "none \xE2\x80\x93\xC3\x98")});
}

TEST(LoadDeletionList, EveryWarningFitsAConsoleOf120Columns) {
  // Each kind that is said, on a line numbered 99,990 and more, its quote as wide as it gets: in
  // ASCII, in wide Chinese characters, and in characters shown by their codes.
  std::string wide, invisible;
  for (int i = 0; i < 30; ++i) wide += "\xE6\xA0\x91";
  for (int i = 0; i < 30; ++i) invisible += "\xE2\x80\x8E";
  std::string text(99989, '\n');
  size_t kinds = 0;
  for (const std::string& note : {std::string(60, 'z'), wide, invisible}) {
    for (const std::string& line :
         {"none " + note, "-1 " + note, "0.00E+00 " + note, "bed x " + note, "0CCA0 " + note,
          "9999 (0x270F) " + note, "0x0E80..0x0E75 " + note, "0x0E75..3000 " + note,
          "0000-FFFF " + note, "0x0E75..0x0E76 " + note, "0E75, 0E76 " + note,
          "0E75 0E76 " + note + " 0E77", std::string("\0", 1) + note, "0x0DO4 " + note,
          "0D0 " + note, "x 0E75 " + note, "/0E75 " + note}) {
      text += line + "\n";
      ++kinds;
    }
  }
  text += "\x1A more";  // read on: a line of no ID
  Loaded got = load(text);
  // Each line but "x 0E75" followed by invisible marks alone, which are no words, and the line
  // after the Ctrl-Z.
  EXPECT_EQ(got.warnings.size(), kinds - 1 + 1);
  // The kinds of slips and of lines unlike the list's among them.
  for (const char* words : {"is a letter, not zero", "a digit short of", "is read amid words",
                            "unlike the list's lines"}) {
    EXPECT_TRUE(std::any_of(got.warnings.begin(), got.warnings.end(),
                            [&](const std::string& w) { return w.find(words) != std::string::npos; }))
        << words;
  }
  for (const std::string& w : got.warnings) {
    const std::string line = "statics-clean: " + w;
    size_t columns = 0;
    for (size_t i = 0; i < line.size(); ++i) {
      const unsigned char c = static_cast<unsigned char>(line[i]);
      if ((c & 0xC0) == 0x80) continue;
      columns += c == 0xE6 ? 2 : 1;  // the Chinese character is wide
    }
    EXPECT_LE(columns, 120u) << line;
  }
}

TEST(LoadDeletionList, ReadsLinesInOrderWithDuplicatesAndALastLineWithoutNewline) {
  Loaded got = load("1a2\need\n1a2");
  ASSERT_TRUE(got.status.ok());
  EXPECT_EQ(got.ids, (std::vector<uint16_t>{0x1A2, 0xEED, 0x1A2}));
}

TEST(LoadDeletionList, EveryLineEndGivesTheSameList) {
  const std::vector<uint16_t> expected{0x1A2, 0xEED, 0x10};
  for (const char* text : {"1a2\need\n10\n", "1a2\r\need\r\n10\r\n", "1a2\reed\r10\r",
                           "1a2\r\need\r10\n", "1a2\n\need\r\r\n10"}) {
    Loaded got = load(text);
    EXPECT_EQ(got.ids, expected) << text;
    EXPECT_TRUE(got.warnings.empty()) << text;
  }
}

TEST(LoadDeletionList, EachIdKeepsTheNumberOfItsLine) {
  // Blank and ignored lines count as lines; a CR LF is one line end, and so is a lone CR.
  const std::vector<uint64_t> expected{2, 4, 6};
  for (const std::string& text : std::vector<std::string>{
           "\n1a2\nnone\n1a2\n\n7", "\r\n1a2\r\nnone\r\n1a2\r\n\r\n7\r\n", "\r1a2\rnone\r1a2\r\r7",
           "\xEF\xBB\xBF\n1a2\nnone\n1a2\n  \n7\n", utf16le("\n1a2\nnone\n1a2\n\n7")}) {
    Loaded got = load(text);
    EXPECT_EQ(got.ids, (std::vector<uint16_t>{0x1A2, 0x1A2, 7})) << text;
    EXPECT_EQ(got.lines, expected) << text;
  }
}

TEST(LoadDeletionList, ALongLineGivesOneIdAndNothingFromItsTail) {
  // 19 characters and more: a reader that takes fixed-size pieces would read "a2" as an ID. Here
  // it is a further number, warned of; the blanks before the 3 are not; the 4 begins a word.
  Loaded got = load("1                  a2\n" + std::string(5000, ' ') + "3\n" + "4" +
                    std::string(100, 'z') + "5\n");
  EXPECT_EQ(got.ids, (std::vector<uint16_t>{1, 3}));
  EXPECT_EQ(got.warnings, (std::vector<std::string>{
                              partlyRead(1, "0x0001", "1                  a2"),
                              ignoredLine(3, "4" + std::string(25, 'z') + "...")}));
}

TEST(LoadDeletionList, ALineOfManyIdsIsReadWhole) {
  // A script's list on one line, longer than a read.
  std::string line = "[";
  std::vector<uint16_t> expected;
  for (uint32_t id = 0; id < 20000; ++id) {
    line += (id == 0 ? "" : ", ") + std::string("\"0x") + writtenId(static_cast<uint16_t>(id)) + "\"";
    expected.push_back(static_cast<uint16_t>(id));
  }
  Loaded got = load(line + "]");
  EXPECT_EQ(got.ids, expected);
  ASSERT_EQ(got.warnings.size(), 1u);
  EXPECT_EQ(got.warnings[0], "todelete.txt:1: 20000 IDs are read from \"[\"0x0000\", \"0x0001\", \"0x00...\"");
}

TEST(LoadDeletionList, ByteOrderMarksAreHonoured) {
  auto utf16be = [](const std::string& ascii) {
    std::string out = "\xFE\xFF";
    for (char c : ascii) out += std::string{'\0', c};
    return out;
  };
  const std::vector<uint16_t> expected{0x1A2, 0xEED};
  EXPECT_EQ(load("\xEF\xBB\xBF"
                 "1a2\r\need\r\n")
                .ids,
            expected);
  EXPECT_EQ(load(utf16le("1a2\r\need\r\n")).ids, expected);
  EXPECT_EQ(load(utf16be("1a2\need")).ids, expected);
  // A UTF-16 file's lines are shown decoded, with non-ASCII as \u escapes.
  Loaded bad = load(utf16le("1a2\n") + std::string("\xE9\x00!\x00\n\x00", 6));  // "é!"
  EXPECT_EQ(bad.ids, std::vector<uint16_t>{0x1A2});
  ASSERT_EQ(bad.warnings.size(), 1u);
  EXPECT_EQ(bad.warnings[0], ignoredLine(2, "\xC3\xA9!"));
}

TEST(LoadDeletionList, UTF16WithoutAByteOrderMarkIsToldByItsNulBytes) {
  std::u16string many;
  for (int i = 0; i < 20000; ++i) many += u"1a2\r\n";  // more than one read
  struct Case {
    const char* name;
    std::u16string text;
    std::vector<uint16_t> ids;
    std::vector<uint64_t> lines;
  };
  const Case cases[] = {
      {"IDs with and without 0x", u"0101\r\n1a2\r\n0x0102\r\n", {0x101, 0x1A2, 0x102}, {1, 2, 3}},
      {"one line without a line end", u"1a2", {0x1A2}, {1}},
      {"0", u"0", {0}, {1}},
      // Cyrillic: high bytes 04; U+040A and U+040D have an LF and a CR as their low bytes.
      {"comments in Cyrillic",
       u"1a2 \u0434\u0435\u0440\u0435\u0432\u043E\r\nF0D \u040A\u040D\n",
       {0x1A2, 0xF0D},
       {1, 2}},
      // U+4E0A has an LF as its low byte too, U+4E00 a NUL.
      {"comments in Chinese", u"1a2 \u4E0A\u4E00\nF0D\n", {0x1A2, 0xF0D}, {1, 2}},
      {"more than one read", many, std::vector<uint16_t>(20000, 0x1A2), {}},
  };
  for (const Case& c : cases) {
    for (bool bigEndian : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (bigEndian ? ", big-endian" : ", little-endian"));
      Loaded got = load(unmarkedUtf16(c.text, bigEndian));
      EXPECT_EQ(got.ids, c.ids);
      if (!c.lines.empty()) {
        EXPECT_EQ(got.lines, c.lines);
      }
      EXPECT_TRUE(got.warnings.empty()) << got.warnings[0];
    }
  }
}

TEST(LoadDeletionList, ALineHoldingANulIsNeverAnId) {
  // Read byte by byte, a digit before a NUL would end its number there; nor does a NUL that an
  // 8-bit list holds make it UTF-16, where its bytes would pair up into other characters.
  struct Case {
    std::string bytes;
    std::vector<uint16_t> ids;
    std::vector<std::string> warned;
  };
  const Case cases[] = {
      {std::string("1\n2\0\n3\n", 7), {1, 3}, {nulLine(2, "2<U+0000>")}},
      {std::string("0\0\n", 3), {}, {nulLine(1, "0<U+0000>")}},
      {std::string("0\0"
                   "1\n",
                   4),
       {},
       {nulLine(1, "0<U+0000>1")}},
      {std::string("0\0"
                   "12",
                   4),
       {},
       {nulLine(1, "0<U+0000>12")}},
      {std::string("7\n\0\0\n", 5), {7}, {nulLine(2, "<U+0000><U+0000>")}},
      {std::string("\0\n", 2), {}, {nulLine(1, "<U+0000>")}},
      // In UTF-16, a NUL character.
      {unmarkedUtf16(std::u16string(u"1\0\n2\n", 5), false), {2}, {nulLine(1, "1<U+0000>")}},
      {std::string("\xFF\xFE"
                   "5\0\0\0\n\0",
                   8),
       {},
       {nulLine(1, "5<U+0000>")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    Loaded got = load(c.bytes);
    EXPECT_EQ(got.ids, c.ids);
    EXPECT_EQ(got.warnings, c.warned);
  }
}

TEST(LoadDeletionList, ACtrlZEndsTheListOnlyWhereNoTextFollowsIt) {
  // Two files joined by a copy that ended the first with a Ctrl-Z: the Ctrl-Z ends its line, or
  // is nothing at a line's start, and the list is read on, quietly. Followed by nothing but
  // blanks, line ends, NULs and Ctrl-Zs, it ends the list.
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<uint16_t> ids;
  };
  const Case cases[] = {
      {"a line after", "1\n2\x1A\n3\n", {1, 2, 3}},
      {"an ID at once",
       "1\n\x1A"
       "2\n",
       {1, 2}},
      {"in a line's middle", "1 oak\x1A" "2\n", {1, 2}},
      {"after a lone CR", "1\r\x1A\n3", {1, 3}},
      {"UTF-16",
       std::string("\xFF\xFE"
                   "5\0\x1A\0"
                   "6\0",
                   8),
       {5, 6}},
      {"nothing after", "1\n2\n\x1A", {1, 2}},
      {"padding after", std::string("1\n2\n\x1A\x1A\x1A\r\n \t\0\0", 13), {1, 2}},
      {"text after padding", "1\n\x1A\x1A\n\n  7 # more", {1, 7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Loaded got = load(c.bytes);
    ASSERT_TRUE(got.status.ok());
    EXPECT_EQ(got.ids, c.ids);
    EXPECT_EQ(got.warnings, std::vector<std::string>{});
  }
  // The lines are counted on after it: one that it ends, and the next.
  Loaded got = load("1\n2\x1A\n3\n\x1A" "4\n");
  EXPECT_EQ(got.ids, (std::vector<uint16_t>{1, 2, 3, 4}));
  EXPECT_EQ(got.lines, (std::vector<uint64_t>{1, 2, 3, 4}));
}

TEST(LoadDeletionList, TextFarAfterACtrlZIsReadAndAReadErrorThereFailsTheLoad) {
  // The Ctrl-Z in the first read, blanks up to the third, text in it: the list goes on, so a
  // read that fails there fails the load, as anywhere in a list.
  const std::string text = "1\n2\n\x1A" + std::string(140000, ' ') + "3\n";
  MemEnv mem;
  mem.put("todelete.txt", text);
  Loaded got = load(text);
  EXPECT_EQ(got.ids, (std::vector<uint16_t>{1, 2, 3}));
  EXPECT_EQ(got.warnings, std::vector<std::string>{});
  for (int failAt = 2; failAt <= 6; ++failAt) {
    FaultEnv env(&mem);
    env.inject(FaultEnv::Mode::kFailOne, failAt);
    DeletionList list;
    CollectingReporter reporter;
    EXPECT_FALSE(loadDeletionList(&env, "todelete.txt", &list, &reporter).ok()) << failAt;
  }
}

TEST(LoadDeletionList, IgnoredLinesAreReportedWithNumberAndShownText) {
  Loaded got = load("1a2\n\nnone\n-1\r\n\"q\"\\\x01\xC3\xA9\n" + std::string(60, 'z') + "\n7");
  EXPECT_EQ(got.ids, (std::vector<uint16_t>{0x1A2, 7}));
  EXPECT_EQ(got.warnings, (std::vector<std::string>{
                              ignoredLine(3, "none"),
                              "todelete.txt:4: \"-1\" is not an item ID (0 to FFFF); line ignored",
                              ignoredLine(5, "\"q\"\\<U+0001>\xC3\xA9"),
                              ignoredLine(6, std::string(26, 'z') + "..."),
                          }));
}

TEST(LoadDeletionList, ManyIgnoredLinesAreCountedAfterTheFirstTen) {
  std::string text;
  for (int i = 0; i < 25; ++i) text += "junk\n";
  Loaded got = load(text + "12\n");
  EXPECT_EQ(got.ids, std::vector<uint16_t>{0x12});
  ASSERT_EQ(got.warnings.size(), CappedWarnings::kShown + 1);
  for (size_t i = 0; i < CappedWarnings::kShown; ++i) {
    EXPECT_EQ(got.warnings[i], ignoredLine(i + 1, "junk"));
  }
  EXPECT_EQ(got.warnings[10], "todelete.txt: 15 more lines that hold no item ID ignored");
}

TEST(LoadDeletionList, EachKindOfWarningIsCappedOnItsOwnInTheOrderOfTheLines) {
  // Lines 1, 3, ... hold no ID; lines 2, 4, ... more numbers than the one read.
  std::string text;
  std::vector<std::string> expected;
  for (uint64_t line = 1; line <= 24; ++line) {
    const bool junk = line % 2 == 1;
    text += junk ? "junk\n" : "10 2\n";
    if (line <= 2 * CappedWarnings::kShown) {
      expected.push_back(junk ? ignoredLine(line, "junk") : partlyRead(line, "0x0010", "10 2"));
    }
  }
  expected.push_back("todelete.txt: 2 more lines that hold no item ID ignored");
  expected.push_back("todelete.txt: 2 more lines of which only the first ID is read");
  Loaded got = load(text);
  EXPECT_EQ(got.ids, std::vector<uint16_t>(12, 0x10));
  EXPECT_EQ(got.warnings, expected);
}

TEST(LoadDeletionList, AFileLargerThanOneReadIsReadWhole) {
  std::string text;
  std::vector<uint16_t> expected;
  for (uint32_t i = 0; i < 40000; ++i) {
    text += (i % 3 == 0 ? "0x" : "") + std::to_string(i % 10000) + (i % 2 ? "\r\n" : "\n");
    expected.push_back(static_cast<uint16_t>(std::stoul(std::to_string(i % 10000), nullptr, 16)));
  }
  Loaded got = load(text);
  EXPECT_EQ(got.ids, expected);
  // The same in UTF-16, whose code units then straddle the reads.
  std::string wide = "\xFF\xFE";
  for (char c : text) wide += std::string{c, '\0'};
  EXPECT_EQ(load(wide).ids, expected);
}

TEST(LoadDeletionList, ACharacterOrLineEndThatTwoReadsSplitIsReadWhole) {
  // A blank line of `blanks` bytes, then a line whose ideographic comma (three bytes) or CR LF
  // the end of the first read (64 KiB) splits, at each place it can.
  for (size_t blanks = 65520; blanks <= 65536; ++blanks) {
    SCOPED_TRACE(blanks);
    Loaded got = load(std::string(blanks, ' ') + "\n1A2\xE3\x80\x81" + "1A3\r\n7\n");
    EXPECT_EQ(got.ids, (std::vector<uint16_t>{0x1A2, 0x1A3, 7}));
    EXPECT_EQ(got.lines, (std::vector<uint64_t>{2, 2, 3}));
    EXPECT_EQ(got.warnings, std::vector<std::string>{"todelete.txt:2: 2 IDs are read from "
                                                     "\"1A2\xE3\x80\x81"
                                                     "1A3\""});
  }
}

TEST(LoadDeletionList, EmptyFileGivesEmptyList) {
  Loaded got = load("");
  EXPECT_TRUE(got.status.ok());
  EXPECT_TRUE(got.ids.empty());
}

TEST(LoadDeletionList, MissingUnreadableAndDirectoryAreTold) {
  MemEnv env;
  DeletionList list;
  CollectingReporter reporter;
  Status s = loadDeletionList(&env, "todelete.txt", &list, &reporter);
  EXPECT_EQ(s.code(), Status::kNotFound);
  EXPECT_EQ(s.file(), "todelete.txt");

  env.specials["todelete.txt"] = FileKind::kDirectory;
  s = loadDeletionList(&env, "todelete.txt", &list, &reporter);
  EXPECT_EQ(s.code(), Status::kIoError);
  EXPECT_EQ(diagnosticLine(s), "statics-clean: todelete.txt: Is a directory\n");
}

TEST(LoadDeletionList, AReadErrorFailsTheLoadInsteadOfCuttingTheListShort) {
  std::string text;
  for (int i = 0; i < 30000; ++i) text += "abc\n";  // two reads and more
  MemEnv mem;
  mem.put("todelete.txt", text);
  FaultEnv counting(&mem);
  DeletionList all;
  CollectingReporter quiet;
  ASSERT_TRUE(loadDeletionList(&counting, "todelete.txt", &all, &quiet).ok());
  ASSERT_EQ(counting.operations(), 6);  // open, two reads, a seek back to the start, two reads
  for (int failAt = 2; failAt <= counting.operations(); ++failAt) {
    FaultEnv env(&mem);
    env.inject(FaultEnv::Mode::kFailOne, failAt);
    DeletionList list;
    CollectingReporter reporter;
    Status s = loadDeletionList(&env, "todelete.txt", &list, &reporter);
    EXPECT_EQ(diagnosticLine(s), "statics-clean: todelete.txt: Input/output error (injected)\n")
        << env.log().back();
  }
}

}  // namespace
}  // namespace statics_clean
