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

// The warning for a line of the list that is not an item ID, with its text as it is shown.
std::string ignoredLine(uint64_t line, const std::string& shown) {
  return "todelete.txt:" + std::to_string(line) + ": \"" + shown +
         "\" is not an item ID (0 to FFFF); line ignored";
}

// The warning for a line of which only the first ID is read, with its text as it is shown.
std::string partlyRead(uint64_t line, const std::string& itemId, const std::string& shown) {
  return "todelete.txt:" + std::to_string(line) + ": only " + itemId + " of \"" + shown +
         "\" is read: put one ID on each line";
}

// The warning for a line whose ID is read from a word, with its text as it is shown.
std::string readFromWord(uint64_t line, const std::string& itemId, const std::string& shown) {
  return "todelete.txt:" + std::to_string(line) + ": " + itemId + " is read from the word \"" +
         shown + "\"; put \"#\" before a note";
}

// The warning for a range, of which only the first ID is read.
std::string rangeRead(uint64_t line, const std::string& itemId) {
  return "todelete.txt:" + std::to_string(line) + ": a range is not read; only " + itemId +
         " is deleted: put every ID of it on its own line";
}

// The warning for an ID of more than four digits, with its line as it is shown.
std::string longId(uint64_t line, const std::string& itemId, const std::string& shown) {
  return "todelete.txt:" + std::to_string(line) + ": " + itemId + " is read from \"" + shown +
         "\"; an ID has at most 4 digits";
}

// The warning for a decimal ID beside the hexadecimal form of its value.
std::string besideHex(uint64_t line, const std::string& decimal, const std::string& itemId,
                      const std::string& hex) {
  return "todelete.txt:" + std::to_string(line) + ": \"" + decimal + "\" is read as " + itemId +
         "; if it is the decimal of 0x" + hex + " beside it, put " + hex + " first";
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

TEST(LoadDeletionList, EachLineGivesItsIdOrIsIgnored) {
  const int kWarned = -1;  // no ID, and a warning
  const int kSilent = -2;  // no ID, and nothing said
  struct Case {
    std::string line;
    int expected;
  };
  const Case cases[] = {
      {"1a2", 0x1A2},
      {"0xeed", 0xEED},
      {"0XEED", 0xEED},
      {"   F0D", 0xF0D},
      {"\t\v\f7", 7},
      {"+1f", 0x1F},
      {"+0x1f", 0x1F},
      {"0", 0},
      {"FFFF", 0xFFFF},
      {"1a2 tree", 0x1A2},
      {"0 zero", 0},
      {"12;comment", 0x12},
      {"10abc", kWarned},
      {"FFFFFFFFFF", kWarned},
      {"10000", kWarned},
      {"-1", kWarned},
      {"none", kWarned},
      {"0x", kWarned},
      {"0xg", kWarned},
      {"+", kWarned},
      {"+-1", kWarned},
      {"x12", kWarned},
      {std::string(1, '\0'), kWarned},
      // Spaces people cannot see are blanks: a no-break space (in UTF-8 and in ANSI), an em
      // space, an ideographic space, a narrow no-break space, a zero-width space, a byte-order
      // mark inside the text (the first is the file's own).
      {"\xA0"
       "12",
       0x12},
      {"\xC2\xA0"
       "0x0E75 fence",
       0xE75},
      {"\xE2\x80\x83"
       "0x0E76 fence",
       0xE76},
      {"\xE3\x80\x80"
       "0x0E77 fence",
       0xE77},
      {" \xE2\x80\xAF\xE2\x80\x8B"
       "1a2",
       0x1A2},
      {"\xEF\xBB\xBF\xEF\xBB\xBF"
       "7",
       7},
      {"\xC2\xA0\xE3\x80\x80", kSilent},
      {"/ rock", kWarned},
      {"/1a2", kWarned},
      {"+#", kWarned},
      {std::string("#\0", 2), kWarned},
      {"", kSilent},
      {"   \t", kSilent},
      // Comment lines.
      {"# trees", kSilent},
      {"#", kSilent},
      {"  ; 1a2", kSilent},
      {";", kSilent},
      {"// rock", kSilent},
      {"\t//0CCA-0CD8", kSilent},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("line \"" + c.line + "\"");
    Loaded got = load(c.line + "\n");
    ASSERT_TRUE(got.status.ok());
    if (c.expected >= 0) {
      EXPECT_EQ(got.ids, std::vector<uint16_t>{static_cast<uint16_t>(c.expected)});
      EXPECT_TRUE(got.warnings.empty());
    } else {
      EXPECT_TRUE(got.ids.empty());
      EXPECT_EQ(got.warnings.size(), c.expected == kWarned ? 1u : 0u);
    }
  }
}

TEST(LoadDeletionList, ALineReadInPartGivesItsFirstIdAndAWarning) {
  // One table of lines: what each yields and what it is warned of. A warning quotes the line as
  // its writer sees it (ASCII as it is, in `shown` when it holds more) up to 26 columns.
  enum Warned { kNo, kMoreIds, kInWord, kRange, kLongId, kBesideHex };
  struct Case {
    std::string line;
    uint16_t id;
    Warned warned;
    std::string shown = "";  // the quote, when the line is not ASCII or is cut
  };
  const Case cases[] = {
      // Ranges, with or without blanks around the sign, or written otherwise: only the first ID
      // is read, and the warning says so.
      {"0CCA-0CD8", 0xCCA, kRange},
      {"0CCA - 0CD8", 0xCCA, kRange},
      {"0x0CCA-0x0CD8", 0xCCA, kRange},
      {"0CCA -0XCD8", 0xCCA, kRange},
      {"0x0D29 - 0x0D2F", 0xD29, kRange},
      {"200..300", 0x200, kRange},
      {"0x0E75..0x0E80", 0xE75, kRange},
      {"0x0F00 to 0x0F05", 0xF00, kRange},
      {"0CCA TO 0CD8", 0xCCA, kRange},
      {"0CCA~0CD8", 0xCCA, kRange},
      {"0CCA\xE2\x80\x93"
       "0CD8",
       0xCCA, kRange},  // an en dash, as editors write "-"
      {"0CCA\xE2\x80\x94"
       "0CD8",
       0xCCA, kRange},  // an em dash, as editors write "--"
      {"0CCA\xE2\x88\x92"
       "0CD8",
       0xCCA, kRange},                            // a minus sign
      {"0CCA \xE2\x80\xA6 0CD8", 0xCCA, kRange},  // an ellipsis
      {"1B0 \xEF\xBD\x9E"
       "1B1",
       0x1B0, kRange},  // a full-width tilde
      // The same in an 8-bit "ANSI" text: en dash, em dash, ellipsis; shown as the characters.
      {"0CCA\x96"
       "0CD8",
       0xCCA, kRange},
      {"0CCA \x97 0CD8", 0xCCA, kRange},
      {"200 \x85"
       "300",
       0x200, kRange},
      // Punctuation and spaces beyond ASCII, as input methods and editors type them: an
      // ideographic comma and space, a full-width comma, an arrow, curly quotes, guillemets, a
      // middle dot, a no-break space.
      {"1A6 \xE3\x80\x81"
       "1A7",
       0x1A6, kMoreIds},
      {"1BD\xE3\x80\x80"
       "1BE",
       0x1BD, kMoreIds},
      {"1A2\xEF\xBC\x8C"
       "1A3",
       0x1A2, kMoreIds},
      {"1B2 \xE2\x86\x92"
       "1B3",
       0x1B2, kMoreIds},
      {"1B4 \xE2\x80\x9C"
       "1B5\xE2\x80\x9D",
       0x1B4, kMoreIds},
      {"1C3 \xC2\xAB"
       "1C4\xC2\xBB",
       0x1C3, kMoreIds},
      {"1B7 \xC2\xB7"
       "1B8",
       0x1B7, kMoreIds},
      {"1A2\xC2\xA0"
       "1A3",
       0x1A2, kMoreIds},
      {"1A2\xA0"
       "1A3",
       0x1A2, kMoreIds,
       "1A2\xC2\xA0"
       "1A3"},
      // ... also after an accented (Windows-1252) or Cyrillic (Windows-1251) letter, shown as the
      // Env's "ANSI" code page has it: Windows-1252 here, so the Cyrillic word shows in Latin.
      {"1AC Stra\xDF"
       "e\x96"
       "1AD",
       0x1AC, kMoreIds,
       "1AC Stra\xC3\x9F"
       "e\xE2\x80\x93"
       "1AD"},
      {"1AE caf\xE9\xA0"
       "1AF",
       0x1AE, kMoreIds,
       "1AE caf\xC3\xA9\xC2\xA0"
       "1AF"},
      {"1A2 \xF1\xF2\xEE\xEB\x97"
       "1A3",
       0x1A2, kMoreIds,
       "1A2 \xC3\xB1\xC3\xB2\xC3\xAE\xC3\xAB\xE2\x80\x94"
       "1A3"},
      {"1A2 \x93"
       "1A3\x94",
       0x1A2, kMoreIds,
       "1A2 \xE2\x80\x9C"
       "1A3\xE2\x80\x9D"},
      {"0CCA:0CD8", 0xCCA, kMoreIds},
      // Lists separated by commas, semicolons, slashes or other punctuation, blanks or not.
      {"200,300, 0x400", 0x200, kMoreIds},
      {"200;300", 0x200, kMoreIds},
      {"200 ,300", 0x200, kMoreIds},
      {"0;1", 0, kMoreIds},
      {"200, 0", 0x200, kMoreIds},
      {"1A2/1A3", 0x1A2, kMoreIds},
      {"1A2|1A3", 0x1A2, kMoreIds},
      {"1A2+1A3", 0x1A2, kMoreIds},
      {"DEAD (400)", 0xDEAD, kMoreIds},
      {"FE 1234.", 0xFE, kMoreIds},
      {"10h, 20h", 0x10, kMoreIds},
      {"0x01A2 (418) 419", 0x1A2, kMoreIds},  // a number beside the ID's decimal form
      {"1A2 1A3 // two", 0x1A2, kMoreIds},
      {"10 0x20h", 0x10, kMoreIds},
      // Further numbers after blanks, or after a word.
      {"200 300", 0x200, kMoreIds},
      {"10 20", 0x10, kMoreIds},
      {"   F0D    0F0E", 0xF0D, kMoreIds},
      {"1a2 10abc", 0x1A2, kMoreIds},  // too large for an ID, but written as one
      {"F0D trees 2", 0xF0D, kMoreIds},
      {"0x0E75 - 0E80 fence", 0xE75, kRange},
      {"0x0E75 fence - 0E80", 0xE75, kMoreIds},
      // An ID of more than four digits: a slip of the keyboard, read as it is written.
      {"0CCA0", 0xCCA0, kLongId},
      {"0x0CCCC", 0xCCCC, kLongId},
      {"00CCB", 0xCCB, kLongId},
      {"0000ffff", 0xFFFF, kLongId},
      {"0E750 fence", 0xE750, kLongId},
      // A decimal ID beside the hexadecimal form of its value, before a note or in it.
      {"1280 (0x0500) stone wall", 0x1280, kBesideHex},
      {"3274 # (0x0CCA) tree", 0x3274, kBesideHex},
      {"3274 // 0CCAh", 0x3274, kBesideHex},
      {"3274 0CCA", 0x3274, kBesideHex},
      // A hexadecimal ID beside its own value in decimal: a note that says it is hexadecimal.
      {"0x01A2 (418) # hex and decimal", 0x1A2, kNo},
      {"1A2 418", 0x1A2, kNo},
      {"0E75 # 3701", 0xE75, kNo},
      {"1a2h = 418 tree", 0x1A2, kNo},
      {"0418 (1048)", 0x418, kNo},  // digits alone too: 0x418 is 1048
      {"10 16", 0x10, kNo},
      {"1040 410", 0x1040, kBesideHex},  // the other way round: 1040 is 0x410
      {"5 5", 0x5, kMoreIds},            // a value the same both ways tells neither
      // An ID's digits that begin a longer word: a heading or a note, more likely than an ID.
      {"Beds", 0xBED, kInWord},
      {"Decorations", 0xDEC, kInWord},
      {"Cabinets 2", 0xCAB, kInWord},  // warned of once, as the first
      {"1a2g", 0x1A2, kInWord},
      {"1a2x3", 0x1A2, kInWord},
      {"0x0x200", 0, kInWord},
      {"0zero", 0, kInWord},
      {"1a2_tree", 0x1A2, kInWord},
      {"10hr", 0x10, kInWord},
      {"10h5", 0x10, kInWord},
      {"B\xC3\xA4ume", 0xB, kInWord},              // a letter beyond ASCII
      {"B\xE4ume", 0xB, kInWord, "B\xC3\xA4ume"},  // the same in an 8-bit code page
      // A sequence cut short by the line's end: its bytes as an "ANSI" editor shows them.
      {"1a2\xE2\x80", 0x1A2, kInWord, "1a2\xC3\xA2\xE2\x82\xAC"},
      // An "h" after letters alone goes on their word.
      {"Beach", 0xBEAC, kInWord},
      {"Each of these:", 0xEAC, kInWord},
      {"ch", 0xC, kInWord},
      // Letters alone in both cases: a word as one writes words, whatever follows it.
      {"Bed", 0xBED, kInWord},
      {"Add these", 0xADD, kInWord},
      {"Add-ons", 0xADD, kInWord},
      {"Bed's", 0xBED, kInWord},
      {"Cafe: chairs", 0xCAFE, kInWord},
      {"Add 200", 0xADD, kInWord},  // warned of once, as the first
      // Notes: a word counts as another ID only when it holds a digit (the 0 of "0x" counts).
      // Words of the letters A to F are words.
      {"1a2 bead", 0x1A2, kNo},
      {"F0D tree - bed", 0xF0D, kNo},
      {"1a2 (bed)", 0x1A2, kNo},
      {"0x0CD3 - dead tree", 0xCD3, kNo},
      {"0x0E75 - bad fence", 0xE75, kNo},
      {"0E75 bed of moss", 0xE75, kNo},
      {"0x0B41 cafe table", 0xB41, kNo},
      {"0x01A2 add later", 0x1A2, kNo},
      {"0x0FAC face carving", 0xFAC, kNo},
      {"0x0E76 dead bush", 0xE76, kNo},
      {"0E77\tAdded fence", 0xE77, kNo},
      {"1a2 fade", 0x1A2, kNo},
      {"0E75 each side", 0xE75, kNo},
      {"0E75 to be removed", 0xE75, kNo},
      {"0x0E78\xC2\xA0"
       "fence",
       0xE78, kNo},
      // Notes that read as no ID, and separators with nothing after them.
      {"1a2 tree", 0x1A2, kNo},
      {"F0D trees by the river", 0xF0D, kNo},
      {"F0D // rock", 0xF0D, kNo},
      {"F0D # rock", 0xF0D, kNo},
      // A note after "#" or "//" is not read, numbers and all.
      {"0x01A2 # (418)", 0x1A2, kNo},
      {"1a2 // bead 418", 0x1A2, kNo},
      {"1a2 #1A3", 0x1A2, kNo},
      {"1A2#1A3", 0x1A2, kNo},
      {"1A2//1A3", 0x1A2, kNo},
      {"10h#1", 0x10, kNo},
      {"3274 # 0CCB tree", 0x3274, kNo},
      {"1B6\xE2\x80\x8B", 0x1B6, kNo},  // a zero-width space, as pasted text holds
      {"1A2's", 0x1A2, kNo},
      {"12;comment", 0x12, kNo},
      {"0 zero", 0, kNo},
      {"10h", 0x10, kNo},  // hexadecimal's suffix, after digits that hold a decimal one
      {"0Ah", 0xA, kNo},
      {"0xFh", 0xF, kNo},
      {"10H tree", 0x10, kNo},
      // IDs of letters alone in one case, or with 0x: as IDs are written.
      {"BED", 0xBED, kNo},
      {"bed tree", 0xBED, kNo},
      {"0xBed", 0xBED, kNo},
      {"Fe5", 0xFE5, kNo},
      {"1a2 0x", 0x1A2, kNo},
      {"1a2 x12", 0x1A2, kNo},
      {"1a2 12x", 0x1A2, kNo},
      {"1a2 12hh", 0x1A2, kNo},
      {"1a2 h12", 0x1A2, kNo},
      {"1a2 caf\xC3\xA9", 0x1A2, kNo},  // a letter beyond ASCII belongs to its word
      {"1a2 caf\xE9", 0x1A2, kNo},      // and so does a byte of an 8-bit code page
      // Notes in Cyrillic (in UTF-8, then in Windows-1251) and in Chinese.
      {"1a2 \xD0\xB4\xD0\xB5\xD1\x80\xD0\xB5\xD0\xB2\xD0\xBE", 0x1A2, kNo},
      {"1a2 \xE4\xE5\xF0\xE5\xE2\xEE", 0x1A2, kNo},
      {"1a2 \xE6\xA0\x91\xE6\x9C\xA8", 0x1A2, kNo},
      {"1a2 \xE0\x80\xAD"
       "1a3",
       0x1A2, kNo},  // not a dash: an overlong form is no UTF-8
      {"1a2-", 0x1A2, kNo},
      {"1a2, ", 0x1A2, kNo},
      {"1a2 ;", 0x1A2, kNo},
      {"1a2...", 0x1A2, kNo},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("line \"" + c.line + "\"");
    for (const char* end : {"\n", "\r\n", ""}) {  // the last word ends at the line end too
      Loaded got = load(c.line + end);
      ASSERT_TRUE(got.status.ok());
      EXPECT_EQ(got.ids, std::vector<uint16_t>{c.id});
      const std::string item = itemText(c.id);
      const std::string shown = c.shown.empty() ? c.line : c.shown;
      std::vector<std::string> expected;
      if (c.warned == kMoreIds) expected.push_back(partlyRead(1, item, shown));
      if (c.warned == kInWord) expected.push_back(readFromWord(1, item, shown));
      if (c.warned == kRange) expected.push_back(rangeRead(1, item));
      if (c.warned == kLongId) expected.push_back(longId(1, item, shown));
      if (c.warned == kBesideHex) {
        const std::string decimal = c.line.substr(0, 4);
        char hex[8];
        std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(std::stoul(decimal)));
        expected.push_back(besideHex(1, decimal, item, hex));
      }
      EXPECT_EQ(got.warnings, expected);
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

TEST(LoadDeletionList, AUtf16ListIsWarnedOfAsAnEightBitOneIs) {
  // Dashes and spaces beyond ASCII between two IDs, a letter beyond ASCII after one, headings,
  // a decimal in brackets, notes in Latin, Cyrillic and Chinese letters, and a character beyond
  // U+FFFF, in both byte orders. A quote shows the characters, in UTF-8.
  enum Warned { kNo, kMoreIds, kInWord, kRange };
  struct Case {
    std::u16string line;
    uint16_t id;
    Warned warned;
    const char* shown;  // what the warning's quote shows
  };
  const Case cases[] = {
      {u"0CCA\u20130CD8", 0xCCA, kRange, ""},    // en dash
      {u"0CCA\u20140CD8", 0xCCA, kRange, ""},    // em dash
      {u"0CCA \u2212 0CD8", 0xCCA, kRange, ""},  // minus sign
      {u"\u00A00E75 fence", 0xE75, kNo, ""},     // a no-break space before the ID
      {u"1A2\u00A01A3", 0x1A2, kMoreIds,
       "1A2\xC2\xA0"
       "1A3"},
      {u"0x01A2 (418)", 0x1A2, kNo, ""},
      {u"B\u00E4ume", 0xB, kInWord, "B\xC3\xA4ume"},
      {u"Beds", 0xBED, kInWord, "Beds"},
      {u"Decorations", 0xDEC, kInWord, "Decorations"},
      {u"1A2 \u6811 5", 0x1A2, kMoreIds, "1A2 \xE6\xA0\x91 5"},
      {u"1A2 \U0001F332 5", 0x1A2, kMoreIds, "1A2 \xF0\x9F\x8C\xB2 5"},  // a surrogate pair
      {u"1A2 caf\u00E9", 0x1A2, kNo, ""},
      {u"1A2 \u0434\u0435\u0440\u0435\u0432\u043E", 0x1A2, kNo, ""},
      {u"1A2 \u6811\u6728", 0x1A2, kNo, ""},
  };
  for (const Case& c : cases) {
    for (bool bigEndian : {false, true}) {
      SCOPED_TRACE(std::string(c.shown) + (bigEndian ? ", big-endian" : ", little-endian"));
      const std::string mark = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
      Loaded got = load(mark + unmarkedUtf16(c.line + u"\r\n", bigEndian));
      EXPECT_EQ(got.ids, std::vector<uint16_t>{c.id});
      const std::string item = itemText(c.id);
      std::vector<std::string> expected;
      if (c.warned == kMoreIds) expected.push_back(partlyRead(1, item, c.shown));
      if (c.warned == kInWord) expected.push_back(readFromWord(1, item, c.shown));
      if (c.warned == kRange) expected.push_back(rangeRead(1, item));
      EXPECT_EQ(got.warnings, expected);
    }
  }
}

TEST(LoadDeletionList, CommentLinesCountAsLinesAndLeaveTheOthersAsTheyWere) {
  Loaded got = load("# trees by the river\n1a2\n// rocks\r\n0CCA-0CD8\n  ; 7\nnone\n7");
  EXPECT_EQ(got.ids, (std::vector<uint16_t>{0x1A2, 0xCCA, 7}));
  EXPECT_EQ(got.lines, (std::vector<uint64_t>{2, 4, 7}));
  EXPECT_EQ(got.warnings,
            (std::vector<std::string>{rangeRead(4, "0x0CCA"), ignoredLine(6, "none")}));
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
  const std::string many = "1 " + std::string(30, '2') + " " + std::string(30, '3');
  std::string accents = "1 ";
  for (int i = 0; i < 30; ++i) accents += "\xC3\xA9";
  std::string wide = "1 ";
  for (int i = 0; i < 30; ++i) wide += "\xE6\xA0\x91";  // a Chinese character, two columns
  const Case cases[] = {
      {"printable ASCII", "F0D \"bush\" \\ 0F0E\n", "F0D \"bush\" \\ 0F0E"},
      {"a tab and a letter beyond ASCII", "F0D\tcaf\xC3\xA9 2\n", "F0D<tab>caf\xC3\xA9 2"},
      {"invisible characters", "F0D\xE2\x80\x8E\x01 2\n", "F0D<U+200E><U+0001> 2"},
      {"an accent that combines", "F0D cafe\xCC\x81 2\n", "F0D cafe\xCC\x81 2"},
      {"exactly 26 columns", "1 " + std::string(24, '2') + "\n", "1 " + std::string(24, '2')},
      {"a longer line", many + "\n", many.substr(0, 26) + "..."},
      {"letters beyond ASCII up to the limit", accents + " 2\n",
       accents.substr(0, 2 + 24 * 2) + "..."},
      {"wide characters up to the limit", wide + " 2\n", wide.substr(0, 2 + 12 * 3) + "..."},
      {"letters of an \"ANSI\" code page", "1 " + std::string(30, '\xE9') + " 2\n",
       accents.substr(0, 2 + 24 * 2) + "..."},
      // Six escapes fill 24 columns of 26; the 7th would pass them, and is left out whole.
      {
          "bytes that are no character of the code page",
          "1 " + std::string(30, '\x81') + " 2\n",
          "1 \\x81\\x81\\x81\\x81\\x81\\x81...",
      },
      {"UTF-16", utf16le("1 ") + std::string("\xE9\x00", 2) + utf16le(" 2").substr(2),
       "1 \xC3\xA9 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Loaded got = load(c.bytes);
    ASSERT_EQ(got.warnings.size(), 1u);
    EXPECT_EQ(got.warnings[0], partlyRead(1, got.ids.at(0) == 1 ? "0x0001" : "0x0F0D", c.shown));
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
  std::string letters;  // 22 Cyrillic capital Ka
  for (int i = 0; i < 22; ++i) letters += "\xD0\x9A";
  const Case cases[] = {
      {"1A2 \xE4\xE5\xF0\xE5\xE2\xEE 5", "1A2 \xD0\xB4\xD0\xB5\xD1\x80\xD0\xB5\xD0\xB2\xD0\xBE 5"},
      {"1A2 \xCA\xF7 5", "1A2 \xE6\xA0\x91 5"},
      {"1A2 \xE4\x98\xE5 5", "1A2 \xD0\xB4\\x98\xD0\xB5 5"},
      {"1A2 \xCA\xF7\x98 5", "1A2 \\xCA\\xF7\\x98 5"},
      {"1A2 " + std::string(30, '\xCA') + " 5", "1A2 " + letters + "..."},  // 26 columns
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    MemEnv mem;
    mem.put("todelete.txt", c.line + "\n");
    CodePageEnv env(&mem);
    DeletionList list;
    CollectingReporter reporter;
    ASSERT_TRUE(loadDeletionList(&env, "todelete.txt", &list, &reporter).ok());
    EXPECT_EQ(list.ids(), std::vector<uint16_t>{0x1A2});
    EXPECT_EQ(reporter.warnings, std::vector<std::string>{partlyRead(1, "0x01A2", c.shown)});
  }
}

TEST(LoadDeletionList, EveryWarningFitsAConsoleOf120Columns) {
  // Each kind of warning, on a line numbered 99,990 and more, its quote as wide as it gets: in
  // ASCII, in wide Chinese characters, and in characters shown by their codes.
  std::string wide, invisible;
  for (int i = 0; i < 30; ++i) wide += "\xE6\xA0\x91";
  for (int i = 0; i < 30; ++i) invisible += "\xE2\x80\x8E";
  std::string text(99989, '\n');
  for (const std::string& note : {std::string(60, 'z'), wide, invisible}) {
    text += "none " + note + "\n";            // not an ID
    text += "Beds" + note + "\n";             // from a word
    text += "0CCA0 " + note + "\n";           // more than four digits
    text += "9999 (0x270F) " + note + "\n";   // a decimal beside its hexadecimal form
    text += "0x0E75..0x0E80 " + note + "\n";  // a range
    text += "0E75, 0E76 " + note + "\n";      // more IDs
  }
  text += "\x1A more";
  Loaded got = load(text);
  ASSERT_EQ(got.warnings.size(), 6u * 3 + 1);
  EXPECT_EQ(got.lines.size(), 5u * 3);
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
  // it is a further word, warned of; the blanks before the 3 are not; the 4 begins a word, the
  // z's and the 5 after it, warned of as such.
  Loaded got = load("1                  a2\n" + std::string(5000, ' ') + "3\n" + "4" +
                    std::string(100, 'z') + "5\n");
  EXPECT_EQ(got.ids, (std::vector<uint16_t>{1, 3, 4}));
  EXPECT_EQ(got.warnings, (std::vector<std::string>{
                              partlyRead(1, "0x0001", "1                  a2"),
                              readFromWord(3, "0x0004", "4" + std::string(25, 'z') + "...")}));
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
  Loaded bad = load(utf16le("1a2\n") + std::string("\xE9\x00!\x00\n\x00", 6));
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
      {std::string("1\n2\0\n3\n", 7), {1, 3}, {ignoredLine(2, "2<U+0000>")}},
      {std::string("0\0\n", 3), {}, {ignoredLine(1, "0<U+0000>")}},
      {std::string("0\0"
                   "1\n",
                   4),
       {},
       {ignoredLine(1, "0<U+0000>1")}},
      {std::string("0\0"
                   "12",
                   4),
       {},
       {ignoredLine(1, "0<U+0000>12")}},
      {std::string("7\n\0\0\n", 5), {7}, {ignoredLine(2, "<U+0000><U+0000>")}},
      {std::string("\0\n", 2), {}, {ignoredLine(1, "<U+0000>")}},
      // In UTF-16, a NUL character.
      {unmarkedUtf16(std::u16string(u"1\0\n2\n", 5), false), {2}, {ignoredLine(1, "1<U+0000>")}},
      {std::string("\xFF\xFE"
                   "5\0\0\0\n\0",
                   8),
       {},
       {ignoredLine(1, "5<U+0000>")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    Loaded got = load(c.bytes);
    EXPECT_EQ(got.ids, c.ids);
    EXPECT_EQ(got.warnings, c.warned);
  }
}

// The warning for text after a Ctrl-Z, with the Ctrl-Z's line.
std::string textAfterCtrlZ(uint64_t line) {
  return "todelete.txt:" + std::to_string(line) +
         ": the list ends at a Ctrl-Z character on this line; what follows it is not read";
}

TEST(LoadDeletionList, CtrlZEndsTheTextAndTextAfterItIsWarnedOf) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<uint16_t> ids;
    uint64_t warnedLine;  // 0: no warning
  };
  const Case cases[] = {
      {"a line after", "1\n2\x1A\n3\n", {1, 2}, 2},
      {"an ID at once",
       "1\n\x1A"
       "2\n",
       {1},
       2},
      {"after a lone CR", "1\r\x1A\n3", {1}, 2},
      {"UTF-16",
       std::string("\xFF\xFE"
                   "5\0\x1A\0"
                   "6\0",
                   8),
       {5},
       1},
      {"nothing after", "1\n2\n\x1A", {1, 2}, 0},
      {"padding after", std::string("1\n2\n\x1A\x1A\x1A\r\n \t\0\0", 13), {1, 2}, 0},
      {"text after padding", "1\n\x1A\x1A\n\n  # more", {1}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Loaded got = load(c.bytes);
    ASSERT_TRUE(got.status.ok());
    EXPECT_EQ(got.ids, c.ids);
    EXPECT_EQ(got.warnings, c.warnedLine == 0
                                ? std::vector<std::string>{}
                                : std::vector<std::string>{textAfterCtrlZ(c.warnedLine)});
  }
}

TEST(LoadDeletionList, TextFarAfterACtrlZIsFoundAndAReadErrorThereCutsNothing) {
  // The Ctrl-Z in the first read, blanks up to the third, text in it: open, then three reads.
  const std::string text = "1\n2\n\x1A" + std::string(140000, ' ') + "3\n";
  MemEnv mem;
  mem.put("todelete.txt", text);
  Loaded got = load(text);
  EXPECT_EQ(got.ids, (std::vector<uint16_t>{1, 2}));
  EXPECT_EQ(got.warnings, std::vector<std::string>{textAfterCtrlZ(3)});
  for (int failAt = 3; failAt <= 4; ++failAt) {  // the second read, the third
    FaultEnv env(&mem);
    env.inject(FaultEnv::Mode::kFailOne, failAt);
    DeletionList list;
    CollectingReporter reporter;
    ASSERT_TRUE(loadDeletionList(&env, "todelete.txt", &list, &reporter).ok());
    EXPECT_EQ(list.ids(), (std::vector<uint16_t>{1, 2}));
    EXPECT_EQ(reporter.warnings, std::vector<std::string>{});
    EXPECT_EQ(env.operations(), failAt);  // the failed read was the last
  }
}

TEST(LoadDeletionList, IgnoredLinesAreReportedWithNumberAndShownText) {
  Loaded got = load("1a2\n\nnone\n-1\r\n\"q\"\\\x01\xC3\xA9\n" + std::string(60, 'z') + "\n7");
  EXPECT_EQ(got.ids, (std::vector<uint16_t>{0x1A2, 7}));
  EXPECT_EQ(got.warnings, (std::vector<std::string>{
                              ignoredLine(3, "none"),
                              ignoredLine(4, "-1"),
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
  EXPECT_EQ(got.warnings[10], "todelete.txt: 15 more lines that are not item IDs ignored");
}

TEST(LoadDeletionList, EachKindOfWarningIsCappedOnItsOwnInTheOrderOfTheLines) {
  // Lines 1, 3, ... are not IDs; lines 2, 4, ... read as more than one.
  std::string text;
  std::vector<std::string> expected;
  for (uint64_t line = 1; line <= 24; ++line) {
    const bool junk = line % 2 == 1;
    text += junk ? "junk\n" : "1 2\n";
    if (line <= 2 * CappedWarnings::kShown) {
      expected.push_back(junk ? ignoredLine(line, "junk") : partlyRead(line, "0x0001", "1 2"));
    }
  }
  expected.push_back("todelete.txt: 2 more lines that are not item IDs ignored");
  expected.push_back("todelete.txt: 2 more lines of which only the first ID is read");
  Loaded got = load(text);
  EXPECT_EQ(got.ids, std::vector<uint16_t>(12, 1));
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
    EXPECT_EQ(got.ids, (std::vector<uint16_t>{0x1A2, 7}));
    EXPECT_EQ(got.lines, (std::vector<uint64_t>{2, 3}));
    EXPECT_EQ(got.warnings, std::vector<std::string>{partlyRead(2, "0x01A2",
                                                                "1A2\xE3\x80\x81"
                                                                "1A3")});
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
  ASSERT_EQ(counting.operations(), 3);  // open and two reads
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
