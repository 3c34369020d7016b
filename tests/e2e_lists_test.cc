// Lists as users write them, run by the executable as todelete.txt: each deletes what its writer
// meant, or is warned of on the line that goes wrong, in words that say how to write it; a right
// list is quiet but for what it says of a reading the user may check (a range read as its IDs).
//
// tests/data/lists/ holds each list byte for byte as a program saved it: Notepad in UTF-8 and in
// "ANSI" (Windows-1252, Windows-1251, Shift-JIS), Excel's CSV and "Unicode Text", a script's JSON
// and Python, a wiki table, chat, an old Mac's text, PowerShell's UTF-16 added to Notepad's text,
// and others; meant.txt says what each writer meant, and tests/lists_tally.py tallies how a build
// reads them. The lists of README.md are meant for a pair that holds one record of each of 26
// items, and of no other; the others for a full map, one record of every ID from 0 to 3FFF.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "support/exe_fixtures.h"
#include "support/fixtures.h"
#include "support/pair_builder.h"
#include "support/process.h"

namespace statics_clean {
namespace {

// Path of the executable under test, fixed when the test is built; each case starts it afresh with
// runExe in its own folder.
const std::string kExe = STATICS_CLEAN_EXE;
// Folder of the saved lists; a case's file name is joined to it with "/" and read whole before
// being copied into the case's folder.
const std::string kLists = STATICS_CLEAN_LISTS;

// One record of each item, an entry each: the 26 items of README.md, or every ID from 0 to 3FFF.
InputPair listsPair(bool full) {
  // The README pair: the 26 IDs in this order, each once, one record per ID. 0xE750 is among them,
  // although it lies above the full map's top ID, 0x3FFF, so lists meant for one pair cannot be
  // checked against the other.
  std::vector<uint16_t> items = {0x0FFA, 0x0FFB, 0x0FFC, 0x0FFD, 0x0FFE, 0x0FFF, 0x09C4,
                                 0x0500, 0x0501, 0x0502, 0x1234, 0x1235, 0x2015, 0x3001,
                                 0x0E75, 0x0E76, 0x0E77, 0x0E78, 0x0E80, 0x0F00, 0x0F05,
                                 0x0B41, 0x01A2, 0x0FAC, 0x0BAD, 0xE750};
  // With full, the README items are dropped and the pair holds every ID from 0 up to 0x3FFF
  // instead.
  if (full) {
    // Cleared rather than appended to, so no README ID, such as 0xE750, is left in the full map.
    items.clear();
    // 0x4000 IDs, 16384 in all. The loop stops at 0x4000, so the uint16_t counter never wraps past
    // 0xFFFF.
    for (uint16_t id = 0; id < 0x4000; ++id) items.push_back(id);
  }
  // One index entry per item, in the same order as the records appended to data below.
  std::vector<StaticIndexEntry> entries;
  // The data file's bytes, built up record by record; its size at each step is the next record's
  // offset.
  std::string data;
  // Each ID goes to recordBytes as both of its arguments.
  for (uint16_t id : items) {
    // The offset is data's size before this item's record is appended. The first entry gets 0, the
    // second the size of the first record, and so on, so the n-th entry points at the n-th record.
    // The other two fields are the same for every entry.
    entries.push_back({static_cast<int32_t>(data.size()), 7, 0});
    // Appended after the offset is taken; swapping the two lines would point each entry at the end
    // of its own record.
    data += recordBytes(id, id);
  }
  // The index built from the entries, followed by the data, is the pair that putPair writes into a
  // case's folder.
  return {indexBytes(entries), data};
}

// The columns a line of UTF-8 takes on a console, every character of these lists being narrow.
size_t columns(const std::string& line) {
  // Counts UTF-8 characters, not bytes. A console shows one column per character only when every
  // character is narrow, as the comment above assumes for these lists.
  size_t n = 0;
  // A byte adds one unless it is a continuation byte, whose top two bits are 10. For example, "é"
  // is C3 A9: C3 counts, and A9 (10101001) does not, so it takes one column. A "\r" left in a line
  // would still count as one.
  for (unsigned char c : line) n += (c & 0xC0) != 0x80;
  // Only the character count is returned; no newline is counted, because the caller passes each
  // line without its "\n".
  return n;
}

// The IDs of "0CCA 0D29-0D2F": hexadecimal, "A-B" for every ID from A to B.
std::set<uint16_t> idsOf(const std::string& text) {
  // A std::set, so IDs come out sorted and a repeated ID counts once. The deleted total below is
  // then the number of distinct IDs.
  std::set<uint16_t> ids;
  // Words are parted by single spaces. An empty text never enters the loop and gives an empty set,
  // which is how a case that deletes nothing is written.
  for (size_t at = 0; at < text.size();) {
    // find returns npos for the last word, and min brings that down to text.size(), so the last
    // word runs to the end.
    const size_t end = std::min(text.find(' ', at), text.size());
    // One word, such as "0D29-0D2F" or "0CCA".
    const std::string word = text.substr(at, end - at);
    // npos when the word is a single ID.
    const size_t dash = word.find('-');
    // Hexadecimal with no prefix. substr(0, npos) is the whole word, so a single ID is parsed here
    // in full.
    const unsigned long first = std::stoul(word.substr(0, dash), nullptr, 16);
    // With no dash, the range is just first to first. Otherwise the text after the dash is the
    // range's upper end.
    const unsigned long last = dash == std::string::npos ? first : std::stoul(word.substr(dash + 1), nullptr, 16);
    // Both ends are included: "0D29-0D2F" gives 0x0D29 through 0x0D2F, 7 IDs. If first were above
    // last, nothing would be inserted. The cast fits because every ID in the cases is at most 4
    // hex digits.
    for (unsigned long id = first; id <= last; ++id) ids.insert(static_cast<uint16_t>(id));
    // Steps past the space. After the last word, at becomes text.size() + 1, which ends the loop.
    at = end + 1;
  }
  // The IDs a case expects deleted, used both for the printed count and for the check of the
  // folder.
  return ids;
}

// Runs each saved list through the executable against the pair it is meant for. It checks the exit
// status, the deleted count on standard output, the exact standard error, the IDs removed from the
// pair, and that each error line fits 120 columns.
TEST(Lists, EachGivesWhatItsWriterMeantOrSaysWhereItGoesWrong) {
  // Each list: the map it is meant for, what it deletes, and what is said of it, after
  // "statics-clean: ". Where the list is not read as its writer meant (meant.txt), each line
  // that goes wrong, or the list as a whole, is warned of.
  struct Case {
    // A file name under kLists; in the run it is copied to todelete.txt.
    const char* file;
    // Picks listsPair(true), with every ID from 0 to 3FFF, or the 26-item README pair.
    bool fullMap;
    // The IDs the run must delete, in idsOf's notation: hexadecimal words, with "A-B" for a range
    // and "" for none.
    const char* deleted;
    // Standard error without the "statics-clean: " that starts each line. Each line must end in
    // "\n", since lines are split on it. "" means the run must write nothing to standard error.
    std::string err;
  };
  // The table is in no required order; each case runs in its own folder, so one case's outcome
  // cannot carry over to another.
  const Case cases[] = {
      {"sheet-name-then-id.txt", true, "0C84 0CCA-0CCB",
       "todelete.txt: the IDs are read from the second field of each line, fields parted by \",\"\n"},
      {"json-one-line.txt", true, "0CCA-0CCB 0D29",
       "todelete.txt:1: 3 IDs are read from \"[\"0x0CCA\", \"0x0CCB\", \"0x0D...\"\n"},
      {"json-indented.txt", true, "0CCA-0CCB 0D29",
       ""},
      {"python-hex-strings.txt", true, "0CCA-0CCB 0D2A",
       "todelete.txt:1: 3 IDs are read from \"['0xcca', '0xccb', '0xd2a'...\"\n"},
      {"wiki-table.txt", true, "0C84 0CCA 0D29",
       "todelete.txt: the IDs are read from the second field of each line, fields parted by \"|\"\n"},
      {"chat-bullets.txt", true, "0CCA-0CCB 0D29-0D2A",
       ""},
      {"vb-ampersand.txt", true, "0CCA-0CCB 0D29",
       ""},
      {"asm-suffix.txt", true, "0CCA-0CCB 0CCE",
       ""},
      {"fullwidth-digits.txt", true, "0CCA-0CCB",
       ""},
      {"shift-jis-notes.txt", true, "0CCA-0CCB",
       ""},
      {"mac-cr-dash.txt", true, "0CD0-0CD3 0E75",
       "todelete.txt:1: the range 0x0CD0 to 0x0CD3 is read as 4 IDs\n"},
      {"sheet-scientific.txt", true, "0CCA-0CCB",
       "todelete.txt:2: a spreadsheet made this ID a number; line ignored: set its column to Text, retype it\n"
       "todelete.txt:3: a spreadsheet made this ID a number; line ignored: set its column to Text, retype it\n"
       "todelete.txt: 2 IDs read; 2 of its lines are warned of above\n"},
      {"decimal-two.txt", true, "3274-3275",
       "todelete.txt: its 2 IDs are read as hexadecimal; if they are decimal, write 3274 as 0CCA, and so on\n"
       "todelete.txt: 2 IDs read; the list as a whole is warned of above\n"},
      {"names-only.txt", true, "",
       "todelete.txt:1: \"tree\" holds no ID; line ignored: write the ID first\n"
       "todelete.txt:2: \"bush\" holds no ID; line ignored: write the ID first\n"
       "todelete.txt:3: \"bed\" is words, not the ID 0x0BED: if it is, write 0BED\n"
       "todelete.txt:4: \"fence\" holds no ID; line ignored: write the ID first\n"
       "todelete.txt: holds no item ID; nothing will be deleted\n"
       "todelete.txt: 0 IDs read; 4 of its lines are warned of above\n"},
      {"email-wrapped.txt", true, "0CCA-0CCB",
       "todelete.txt:2: \"a smaller one right next t...\" is words, not the ID 0x000A: if it is, write 000A\n"
       "todelete.txt: 2 IDs read; 1 of its lines is warned of above\n"},
      {"powershell-appended.txt", true, "0CCA-0CCB 0D29-0D2A",
       "todelete.txt:3: from this line on, the list is read as UTF-16 text, which a program added to it\n"},
      {"five-digit-house-style.txt", true, "0CCA-0CCB 0D29",
       ""},
      {"count-in-notes.txt", true, "0CCC-0CCD 0CD2",
       ""},
      {"lua-comments.txt", true, "0CCA-0CCB",
       ""},
      {"hash-marks.txt", true, "",
       "todelete.txt:1: \"#0CCA\" is a comment as all are: write the IDs without \"#\"\n"
       "todelete.txt:2: \"#0CCB\" is a comment as all are: write the IDs without \"#\"\n"
       "todelete.txt: holds no item ID; nothing will be deleted\n"
       "todelete.txt: 0 IDs read; 2 of its lines are warned of above\n"},
      {"ranges.txt", true, "0CD0-0CD3 0D29-0D2F 0E75-0E78",
       "todelete.txt:1: the range 0x0D29 to 0x0D2F is read as 7 IDs\n"
       "todelete.txt:2: the range 0x0CD0 to 0x0CD3 is read as 4 IDs\n"
       "todelete.txt:3: the range 0x0E75 to 0x0E78 is read as 4 IDs\n"},
      {"trailing-commas.txt", true, "0CCA-0CCB 0D29",
       ""},
      {"sheet-unicode-name-first.txt", true, "0CCA-0CCB",
       "todelete.txt: the IDs are read from the second field of each line, fields parted by tabs\n"},
      {"one-line-semicolons.txt", true, "0CCA-0CCB 0D29",
       "todelete.txt:1: 3 IDs are read from \"0CCA; 0CCB; 0D29\"\n"},
      {"numbered-list.txt", true, "0CCA-0CCB 0D29",
       "todelete.txt: the numbers that begin the lines (\"1. \") are read as the list's numbering, not as IDs\n"},
      {"range-backwards.txt", true, "0CD3",
       "todelete.txt:1: range 0x0CD3 to 0x0CD0 runs backwards: only 0x0CD3 is read; write the lower first\n"
       "todelete.txt: 1 ID read; 1 of its lines is warned of above\n"},
      {"labels.txt", true, "0CCA-0CCB 0D29",
       "todelete.txt:1: 2 IDs are read from \"Trees: 0CCA, 0CCB\"\n"},
      {"cyrillic-ansi-notes.txt", true, "0CCC-0CCD",
       ""},
      {"notes-bed-cafe.txt", true, "0CCA-0CCB 0D29",
       ""},
      {"range-huge.txt", true, "0100",
       "todelete.txt:1: only 0x0100 is read of the range to 0x3FFF, over 1024 IDs; write smaller ranges\n"
       "todelete.txt: 1 ID read; 1 of its lines is warned of above\n"},
      {"section-titles.txt", true, "0CCA-0CCB 0D29",
       "todelete.txt:4: \"Rocks:\" heads another group of IDs; its 1 ID is read too\n"
       "todelete.txt: 3 IDs read; 1 of its lines is warned of above\n"},
      {"hex-digits-only-right.txt", false, "1234-1235 2015 3001",
       ""},
      {"notes-with-hex-words.txt", false, "01A2 0B41 0E75-0E76 0FAC",
       ""},
      {"web-copy-spaces.txt", false, "0E75-0E78",
       ""},
      {"cyrillic-notes-utf8.txt", false, "0E75-0E76",
       ""},
      {"excel-unicode-tabs.txt", false, "0E75-0E77",
       ""},
      {"semicolon-csv.txt", false, "0E75-0E76",
       ""},
      {"decimal-from-editor.txt", false, "",
       "todelete.txt:1: \"4090\" is read as 0x4090; if it is the decimal 4090, write 0FFA\n"
       "todelete.txt:2: \"4091\" is read as 0x4091; if it is the decimal 4091, write 0FFB\n"
       "todelete.txt:3: \"4092\" is read as 0x4092; if it is the decimal 4092, write 0FFC\n"
       "todelete.txt:4: \"4093\" is read as 0x4093; if it is the decimal 4093, write 0FFD\n"
       "todelete.txt:5: \"4094\" is read as 0x4094; if it is the decimal 4094, write 0FFE\n"
       "todelete.txt:6: \"4095\" is read as 0x4095; if it is the decimal 4095, write 0FFF\n"
       "todelete.txt:7: \"2500\" is read as 0x2500; if it is the decimal 2500, write 09C4\n"
       "todelete.txt: 7 IDs read; 7 of its lines are warned of above\n"},
      {"decimal-beside-hex.txt", false, "0500-0502",
       "todelete.txt:1: 0x0500 is read from \"1280 (0x0500) stone wall\": 1280 is its decimal\n"
       "todelete.txt:2: 0x0501 is read from \"1281 (0x0501) stone wall\": 1281 is its decimal\n"
       "todelete.txt:3: 0x0502 is read from \"1282 (0x0502) stone wall c...\": 1282 is its decimal\n"},
      {"five-digit-typos.txt", false, "0E75-0E77 E750",
       "todelete.txt:2: 0xE750 is read from \"0E750\"; an ID has at most 4 digits\n"
       "todelete.txt:3: 0x0E76 is read from \"0x00E76\"; an ID has at most 4 digits\n"
       "todelete.txt: 4 IDs read; 2 of its lines are warned of above\n"},
      {"range-with-dots.txt", false, "0E75-0E78 0E80 0F00 0F05",
       "todelete.txt:1: the range 0x0E75 to 0x0E80 is read as 12 IDs\n"
       "todelete.txt:2: the range 0x0F00 to 0x0F05 is read as 6 IDs\n"},
      {"range-mixed-notation.txt", true, "0CCA",
       "todelete.txt:1: only 0x0CCA of \"0x0CCA-3300\" is read: write both ends alike\n"
       "todelete.txt: 1 ID read; 1 of its lines is warned of above\n"},
      {"decimal-one.txt", true, "3274",
       "todelete.txt: its one ID is read as hexadecimal; if it is decimal, write 3274 as 0CCA\n"
       "todelete.txt: 1 ID read; the list as a whole is warned of above\n"},
      {"two-ids-then-note.txt", true, "0CCA-0CCB 0D29",
       "todelete.txt:1: 2 IDs are read from \"0CCA 0CCB tree\"\n"},
      {"curly-quotes-ansi.txt", true, "0CCA-0CCB",
       ""},
      {"sheet-semicolon-name-first.txt", true, "0CCA-0CCB 0D29",
       "todelete.txt: the IDs are read from the second field of each line, fields parted by \";\"\n"},
      {"utf16be-unmarked.txt", true, "0CCA-0CCB",
       ""},
      {"ranges-utf16.txt", true, "0CCA-0CCD 0D29-0D2B",
       "todelete.txt:1: the range 0x0CCA to 0x0CCD is read as 4 IDs\n"
       "todelete.txt:2: the range 0x0D29 to 0x0D2B is read as 3 IDs\n"},
      {"short-ids.txt", true, "0CCA-0CCB 0D29",
       ""},
      {"sheet-one-line-departs.txt", true, "0C84 0CCA-0CCB",
       "todelete.txt: the IDs are read from the second field of each line, fields parted by \",\"\n"
       "todelete.txt:3: field 1 of \"0CCB,tall tree\" gives 0x0CCB; IDs are in field 2\n"
       "todelete.txt: 3 IDs read; 1 of its lines is warned of above\n"},
      {"mixed-notations-line.txt", true, "0CCA-0CCB",
       "todelete.txt:1: 2 IDs are read from \"0x0CCA, 0CCBh\"\n"},
      {"count-after-comma.txt", true, "0CCA-0CCB",
       ""},      {"hex-list-bare-decimal.txt", true, "0CCA-0CCB 0D29 1201",
       "todelete.txt:3: 1201 is read as 0x1201, unlike the list's IDs; if it is decimal, write 0x04B1\n"
       "todelete.txt: 4 IDs read; 1 of its lines is warned of above\n"},
      {"ini-count-key.txt", true, "0CCA 1F0B-1F0C",
       ""},
      {"json-object-keys.txt", true, "0CCA-0CCB 0D29",
       "todelete.txt:4: 3 IDs are read from \"  \"items\": [\"0x0CCA\", \"0x0...\"\n"},
      {"email-quoted-reply.txt", true, "0CCA-0CCB",
       "todelete.txt:1: \"Hi Sam,\" holds no ID; line ignored: write the ID first\n"
       "todelete.txt:5: \"Thanks, Ann\" holds no ID; line ignored: write the ID first\n"
       "todelete.txt: 2 IDs read; 2 of its lines are warned of above\n"},
      {"count-line-among-ids.txt", true, "0120 0CCA-0CCB 0D29-0D2A",
       "todelete.txt:4: 120 is read as 0x0120, unlike the list's IDs; if it is decimal, write 0078\n"
       "todelete.txt: 5 IDs read; 1 of its lines is warned of above\n"},
      {"total-after-ids.txt", true, "0CCA-0CCB 0D29",
       ""},
      {"vb-module.txt", true, "0CCA-0CCB",
       "todelete.txt:4: \"' 0x0CCE stays for now.\" is a comment, as \"'\" begins this list's comments\n"
       "todelete.txt: 2 IDs read; 1 of its lines is warned of above\n"},
      {"c-block-comment.txt", true, "0CCA-0CCB 0D29",
       ""},
      {"lua-block-comment.txt", true, "0CCA-0CCB",
       ""},
      {"markdown-html-comment.txt", true, "0CCA-0CCB",
       ""},
      {"percent-comments.txt", true, "0CCA-0CCB",
       "todelete.txt:2: \"% 0x0CCE is the well: keep\" is a comment, as \"%\" begins this list's comments\n"
       "todelete.txt: 2 IDs read; 1 of its lines is warned of above\n"},
      {"sections-delete-keep.txt", true, "0CCA-0CCB 0D29-0D2A",
       "todelete.txt:5: \"KEEP (do not delete!):\" heads another group of IDs; its 2 IDs are read too\n"
       "todelete.txt: 4 IDs read; 1 of its lines is warned of above\n"},
      {"yaml-delete-keep.txt", true, "0CCA-0CCB 0D29",
       "todelete.txt:4: \"keep:\" heads another group of IDs; its 1 ID is read too\n"
       "todelete.txt: 3 IDs read; 1 of its lines is warned of above\n"},
      {"json-delete-keep.txt", true, "0CCA-0CCB 0D29",
       "todelete.txt:6: \"  \"keep\": [\" heads another group of IDs; its 1 ID is read too\n"
       "todelete.txt: 3 IDs read; 1 of its lines is warned of above\n"},
      {"ini-sections.txt", true, "0CCA-0CCB 0D29",
       "todelete.txt:4: \"[Keep]\" heads another group of IDs; its 1 ID is read too\n"
       "todelete.txt: 3 IDs read; 1 of its lines is warned of above\n"},
      {"sheet-sector-then-id.txt", true, "0CCA-0CCB 0D29",
       "todelete.txt: the IDs are read from the second field of each line, fields parted by \",\"\n"},
      {"statics-export.txt", true, "0CCA-0CCB 0D29",
       "todelete.txt: the IDs are read from the second field of each line, fields parted by \";\"\n"},
      {"names-marks-before-ids.txt", true, "0CCA-0CCC 0CCE 0D29 0E75",
       ""},
      {"numbered-prose.txt", true, "",
       "todelete.txt: the numbers that begin the lines (\"1. \") are read as the list's numbering, not as IDs\n"
       "todelete.txt:2: \"1. the big tree by the wel...\" holds no ID; line ignored: write the ID first\n"
       "todelete.txt:3: \"2. the bush next to it\" holds no ID; line ignored: write the ID first\n"
       "todelete.txt:4: \"3) the fence posts\" holds no ID; line ignored: write the ID first\n"
       "todelete.txt:6: \"4) the rocks on the path\" holds no ID; line ignored: write the ID first\n"
       "todelete.txt:7: \"5. the cart\" holds no ID; line ignored: write the ID first\n"
       "todelete.txt: holds no item ID; nothing will be deleted\n"
       "todelete.txt: 0 IDs read; 5 of its lines are warned of above\n"},
      {"decimal-five-digit.txt", true, "0CCA-0CCB 2EE0-2EE1",
       "todelete.txt:3: the list's IDs are read as decimal numbers, as 12000 is above FFFF in hexadecimal\n"},
      {"decimal-heading.txt", true, "0CCA-0CCB",
       "todelete.txt: the IDs are read from the second field of each line, fields parted by \";\"\n"
       "todelete.txt:1: the list's IDs are read as decimal numbers, as its heading says\n"},
      {"ranges-thru.txt", true, "0CD0-0CD3 0D29-0D2B",
       "todelete.txt:1: the range 0x0CD0 to 0x0CD3 is read as 4 IDs\n"
       "todelete.txt:2: the range 0x0D29 to 0x0D2B is read as 3 IDs\n"},
      {"c-array-notes.txt", true, "0CCA-0CCB 0CCE 0D29-0D2B",
       "todelete.txt:3: 2 IDs are read from \"    0x0CCA, 0x0CCB, // oak...\"\n"
       "todelete.txt:5: 3 IDs are read from \"    0x0D29, 0x0D2A, 0x0D2B...\"\n"},
      {"lua-table-notes.txt", true, "0CCA-0CCB 0CD0-0CD2 0E75",
       "todelete.txt:2: 3 IDs are read from \"  0x0CD0, 0x0CD1, 0x0CD2, ...\"\n"
       "todelete.txt:4: 2 IDs are read from \"  0x0CCA; 0x0CCB; -- oaks\"\n"},
      {"plain-with-one-line-of-three.txt", true, "0CCA-0CCB 0D29-0D2B 0E75",
       "todelete.txt:3: 3 IDs are read from \"0D29 0D2A 0D2B  // bushes ...\"\n"},
      {"fullwidth-commas-notes.txt", true, "0CCA-0CCD 0D29",
       "todelete.txt:2: 3 IDs are read from \"0CCB，0CCC、0CCD　# 木\"\n"},
      {"python-set-notes.txt", true, "0CCA-0CCB 0D29-0D2A 0E75",
       "todelete.txt:4: 2 IDs are read from \"    0x0d29, 0x0d2a,  # bus...\"\n"},
      {"sql-in-list.txt", true, "3274-3275 3369 3370-3371",
       "todelete.txt:2: 2 IDs are read from \"  3274, 3275, -- oaks\"\n"
       "todelete.txt:4: 2 IDs are read from \"  3370, 3371  -- ferns\"\n"
       "todelete.txt: its 5 IDs are read as hexadecimal; if they are decimal, write 3274 as 0CCA, and so on\n"
       "todelete.txt: 5 IDs read; the list as a whole is warned of above\n"},
      {"plain-commas-mostly-one.txt", true, "0CCA-0CCB 0CD0-0CD2 0D29-0D2A 0E75",
       "todelete.txt:3: 2 IDs are read from \"0D29, 0D2A, -- bushes\"\n"
       "todelete.txt:5: 3 IDs are read from \"0CD0, 0CD1, 0CD2, -- pines\"\n"},
      {"js-array-mostly-one.txt", true, "0CCA-0CCB 0CD0-0CD2 0D29-0D2A 0E75",
       "todelete.txt:4: 2 IDs are read from \"  0x0D29, 0x0D2A, // bushe...\"\n"
       "todelete.txt:6: 3 IDs are read from \"  0x0CD0, 0x0CD1, 0x0CD2, ...\"\n"},
      {"heading-then-ids-line.txt", true, "0CCA-0CCB 0D29-0D2B",
       "todelete.txt:4: 2 IDs are read from \"Bushes: 0D29, 0D2A\"\n"},
      {"hex-list-decimal-stray.txt", true, "0CCA-0CCB 0D29-0D2A",
       "todelete.txt:3: 6051 is read as 0x6051, unlike the list's IDs; if it is decimal, write 0x17A3\n"
       "todelete.txt: 5 IDs read; 1 of its lines is warned of above\n"},
      {"pascal-const.txt", true, "0CCA-0CCB 0D29 0E75-0E76",
       "todelete.txt:4: 2 IDs are read from \"    $0CCA, $0CCB, (* oaks ...\"\n"
       "todelete.txt:6: 2 IDs are read from \"    $0E75, $0E76\"\n"},
      {"asm-dollar.txt", true, "0CCA-0CCB 1A01",
       "todelete.txt:5: \"        dc.w 4      ; coun...\" is words, not the ID 0x00DC: if it is, write 00DC\n"
       "todelete.txt: 3 IDs read; 1 of its lines is warned of above\n"},
      {"dated-log.txt", true, "0CCA-0CCB 0D29",
       ""},
      {"title-date.txt", true, "0CCA-0CCB 0D29",
       ""},
      {"bullets-with-aside.txt", true, "0CCA-0CCC 0D29-0D2A",
       "todelete.txt:4: 0x0CCC is read amid words: \"- oh wait leave 0ccc alone\"; if a note, put \"#\" first\n"
       "todelete.txt: 5 IDs read; 1 of its lines is warned of above\n"},
      {"labels-every-line.txt", true, "0CCA-0CCB 0D29-0D2A",
       ""},
      {"hex-aside.txt", true, "0CCA-0CCC 0D29",
       "todelete.txt:3: 0x0CCC is read amid words: \"not 0x0CCC, that one stays\"; if a note, put \"#\" first\n"
       "todelete.txt: 4 IDs read; 1 of its lines is warned of above\n"},
      {"prefix-digit-slip.txt", true, "00D0 0CCA-0CCB 0D29-0D2A",
       "todelete.txt:3: \"0x0D0\" is read as 0x00D0, a digit short of the list's IDs\n"
       "todelete.txt:5: 0xCCE0 is read from \"0x0CCE0\"; an ID has at most 4 digits\n"
       "todelete.txt: 6 IDs read; 2 of its lines are warned of above\n"},
      {"suffix-digit-slip.txt", true, "0CCA-0CCB 0CCE 0D29-0D2A",
       "todelete.txt:6: 0xE750 is read from \"0E750h ; moss\"; an ID has at most 4 digits\n"
       "todelete.txt: 6 IDs read; 1 of its lines is warned of above\n"},
      {"csv-quoted-names.txt", true, "0BD2 0CCA 0D29 0E75",
       "todelete.txt: the IDs are read from the second field of each line, fields parted by \",\"\n"},
      {"csv-semicolon-quoted.txt", true, "0CCA 0D29 0E75",
       "todelete.txt: the IDs are read from the second field of each line, fields parted by \";\"\n"},
      {"json-objects-id-key.txt", true, "0CCA-0CCB 0D29",
       "todelete.txt:2: the list's IDs are read as decimal numbers, as JSON writes numbers\n"},
      {"json-graphic-after-hue.txt", true, "0CCA-0CCB 0D29",
       "todelete.txt: the IDs are read from the second field of each line, fields parted by \",\"\n"
       "todelete.txt:2: the list's IDs are read as decimal numbers, as JSON writes numbers\n"},
      {"comment-says-decimal.txt", true, "0CCA-0CCB 0D29",
       "todelete.txt:1: the list's IDs are read as decimal numbers, as its heading says\n"},
      {"comment-says-dec.txt", true, "0CCA-0CCB 0D29",
       "todelete.txt:1: the list's IDs are read as decimal numbers, as its heading says\n"},
      {"emoji-after-ids.txt", true, "0CCA-0CCB 0D29-0D2A 0E75",
       ""},
      {"itemid-lines-graphic.txt", true, "0CCA-0CCB 0D29-0D2A 0E75",
       "todelete.txt:3: 0x0D29 is read from \"Graphic 0x0D29\", unlike the list's lines\n"
       "todelete.txt: 5 IDs read; 1 of its lines is warned of above\n"},
      {"dash-stuck-bullets.txt", true, "0CCA-0CCB 0D29-0D2A",
       ""},
      {"short-range-ends.txt", true, "0725-0727 0CCA 0D29-0D2F 0E75-0E78",
       "todelete.txt:1: the range 0x0725 to 0x0727 is read as 3 IDs\n"
       "todelete.txt:2: the range 0x0D29 to 0x0D2F is read as 7 IDs\n"
       "todelete.txt:4: the range 0x0E75 to 0x0E78 is read as 4 IDs\n"},
      {"ctrlz-joined.txt", true, "0CCA-0CCB 0D29-0D2A",
       ""},
      {"ctrlz-mid-line.txt", true, "0CCA-0CCB 0D29-0D2A",
       ""},
      {"letter-o-l.txt", true, "0CCA 0D29",
       "todelete.txt:2: \"0x0DO4\": \"O\" is a letter, not zero: write 0x0D04\n"
       "todelete.txt:3: \"0CCl\": \"l\" is a letter, not one: write 0CC1\n"
       "todelete.txt: 2 IDs read; 2 of its lines are warned of above\n"},
      {"letter-o-l-suffix.txt", true, "0CCA-0CCB",
       "todelete.txt:1: \"O1A2 ; rock\": \"O\" is a letter, not zero: write 01A2\n"
       "todelete.txt:4: \"0D2lh ; bush\": \"l\" is a letter, not one: write 0D21h\n"
       "todelete.txt: 2 IDs read; 2 of its lines are warned of above\n"},
      {"c-header-defines.txt", true, "0CCA-0CCB 0D29",
       "todelete.txt: the IDs are read after the words that begin each line\n"},
      // Labelled values, a checklist, markup, text struck out and code: the list read as a whole.
      {"checklist-mixed.txt", true, "0CCA-0CCB 0D29",
       "todelete.txt:3: \"- [ ] 0x0CCC not sure yet\" is not read, as its box is not ticked\n"
       "todelete.txt: 3 IDs read; 1 of its lines is warned of above\n"},
      {"checklist-all-ticked.txt", true, "0CCA-0CCB 0D29",
       ""},
      {"xml-item-tags.txt", true, "0CCA-0CCB 1B7E",
       ""},
      {"keyvalue-id-hue-height.txt", true, "0CCA-0CCB 0D10",
       ""},
      {"sql-where-in.txt", true, "0C9E-0CA0",
       "todelete.txt:2: 2 IDs are read from \"WHERE item_id IN (0x0C9E, ...\"\n"},
      {"log-itemid-coords.txt", true, "0CCA-0CCB 0D29",
       ""},
      {"notes-with-coords.txt", true, "0CE3-0CE4 0D29",
       ""},
      {"tile-id-settings.txt", true, "0CCA-0CCB 0D29",
       ""},
      {"labels-of-hex-letters.txt", true, "0851 0CCB 0D29",
       ""},
      {"label-every-line-after-heading.txt", true, "0CCA-0CCB 0D29-0D2A",
       ""},
      {"json-delete-keep-one-line.txt", true, "0CCA-0CCB 0D29",
       "todelete.txt:1: \"{\"delete\": [\"0x0CCA\", \"0x0...\" holds IDs under more than one label; all 3 are read\n"
       "todelete.txt: 3 IDs read; 1 of its lines is warned of above\n"},
      {"struck-markdown.txt", true, "0CCA 0D29",
       "todelete.txt:2: \"- ~~0x0CCB~~ keep it after...\" is struck out; not read\n"
       "todelete.txt:4: \"- <del>0x0D2A</del>\" is struck out; not read\n"
       "todelete.txt: 2 IDs read; 2 of its lines are warned of above\n"},
      {"vb-sub-array.txt", true, "0CCA-0CCB 0D29",
       "todelete.txt:3: 2 IDs are read from \"    ids = Array(&H0CCA, &H...\"\n"},
      {"c-array-bound.txt", true, "0CCA-0CCB 0D29",
       "todelete.txt:2: 2 IDs are read from \"    0x0CCA, 0x0CCB,\"\n"},
      {"c-header-pragma.txt", true, "0003 0CCA-0CCB 0D29",
       "todelete.txt: the IDs are read after the words that begin each line\n"
       "todelete.txt:7: 3 is read as 0x0003, unlike the list's IDs; if it is a count, put \"#\" first\n"
       "todelete.txt: 4 IDs read; 1 of its lines is warned of above\n"},
  };
  // Failures in one case are reported and the loop goes on, because only EXPECT checks are used
  // below.
  for (const Case& c : cases) {
    // Every failure below is labelled with the list's file name.
    SCOPED_TRACE(c.file);
    // A fresh folder per case, so no pair, list or leftover from an earlier case is in the way.
    TempDir dir;
    // The pair is put first, so the run finds both outputs of a pair in place before it reads the
    // list.
    putPair(dir, listsPair(c.fullMap));
    // The saved bytes become todelete.txt, so the executable reads exactly what the saving program
    // wrote, encoding and line ends included.
    writeFile(dir.file("todelete.txt"), readFile(kLists + "/" + c.file));
    // The real executable started in dir, as a user would run it, not the in-process run.
    RunResult run = runExe(kExe, dir.path());
    // 0 for every case, including those with warnings and those that delete nothing: a list that
    // is warned of still ends the run with success.
    EXPECT_EQ(run.exitStatus, 0);
    // The expected IDs as a set; its size is the count the run must print.
    const std::set<uint16_t> deleted = idsOf(c.deleted);
    // The tail of standard output: the progress line ends at "100.00 %" after a carriage return,
    // then comes the count. For example, "0CCA-0CCB 0D29" gives 3 IDs, so the line is "3 items
    // deleted!".
    const std::string count = "\r100.00 %\n" + std::to_string(deleted.size()) + " items deleted!\n";
    // Compares only the last count.size() bytes, so earlier progress output is not checked. When
    // the output is shorter than expected, min makes the start 0, and the whole output is compared
    // and reported rather than substr throwing.
    EXPECT_EQ(run.out.substr(run.out.size() - std::min(run.out.size(), count.size())), count);
    std::string err;  // c.err, each line after "statics-clean: "
    // Rebuilds the expected error text line by line, each line keeping its "\n". A trailing piece
    // without "\n" would be dropped, and an empty c.err leaves err empty.
    for (size_t from = 0, end; (end = c.err.find('\n', from)) != std::string::npos; from = end + 1) {
      // Every line the run writes to standard error starts with the program's name and a colon.
      err += "statics-clean: " + c.err.substr(from, end - from + 1);
    }
    // An exact match: any extra warning, missing warning or change in order fails the case.
    EXPECT_EQ(run.err, err);
    // Checks the folder's resulting pair against the expected set: these IDs gone, the rest still
    // there.
    expectResult(dir, deleted);
    // Every line fits a console of 120 columns.
    for (size_t from = 0, end; (end = run.err.find('\n', from)) != std::string::npos;
         from = end + 1) {
      // Each line is taken without its "\n" and measured in characters by columns. The bound is
      // unsigned to match size_t, and the failing line is printed.
      EXPECT_LE(columns(run.err.substr(from, end - from)), 120u)
          << run.err.substr(from, end - from);
    }
  }
}

}  // namespace
}  // namespace statics_clean
