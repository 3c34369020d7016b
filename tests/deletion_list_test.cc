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
  return "todelete.txt:" + std::to_string(line) + ": only " + itemId +
         " is read from this line (\"" + shown +
         "\"); put each ID on a line of its own, and a note after \"#\"";
}

// The warning for a line whose ID is read from a word, with its text as it is shown.
std::string readFromWord(uint64_t line, const std::string& itemId, const std::string& shown) {
  return "todelete.txt:" + std::to_string(line) + ": " + itemId + " is read from a word (\"" +
         shown +
         "\"); put \"#\" before a line that is not an ID, and write an ID in one case, apart from "
         "its note";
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
      {"0000ffff", 0xFFFF},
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
      {"\xA0"
       "12",
       kWarned},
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
  // Either the ID's digits begin a longer word, or what follows the ID, cut into words at blanks,
  // ASCII punctuation and the dashes beyond ASCII, has a word of hexadecimal digits, with or
  // without 0x before it or h after it, which reads as one more ID.
  enum Warned { kNo, kMoreIds, kInWord };
  struct Case {
    std::string line;
    uint16_t id;
    Warned warned;
  };
  const Case cases[] = {
      // Ranges, with or without blanks around the dash, or written otherwise.
      {"0CCA-0CD8", 0xCCA, kMoreIds},
      {"0CCA - 0CD8", 0xCCA, kMoreIds},
      {"0x0CCA-0x0CD8", 0xCCA, kMoreIds},
      {"0CCA -0XCD8", 0xCCA, kMoreIds},
      {"200..300", 0x200, kMoreIds},
      {"0CCA\xE2\x80\x93"
       "0CD8",
       0xCCA, kMoreIds},  // an en dash, as editors write "-"
      {"0CCA\xE2\x80\x94"
       "0CD8",
       0xCCA, kMoreIds},  // an em dash, as editors write "--"
      {"0CCA\xE2\x88\x92"
       "0CD8",
       0xCCA, kMoreIds},                            // a minus sign
      {"0CCA \xE2\x80\xA6 0CD8", 0xCCA, kMoreIds},  // an ellipsis
      // Punctuation and spaces beyond ASCII, as input methods and editors type them: an
      // ideographic comma and space, a full-width comma and tilde, an arrow, curly quotes,
      // guillemets, a middle dot.
      {"1A6 \xE3\x80\x81"
       "1A7",
       0x1A6, kMoreIds},
      {"1BD\xE3\x80\x80"
       "1BE",
       0x1BD, kMoreIds},
      {"1A2\xEF\xBC\x8C"
       "1A3",
       0x1A2, kMoreIds},
      {"1B0 \xEF\xBD\x9E"
       "1B1",
       0x1B0, kMoreIds},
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
      // The same in an 8-bit "ANSI" text: en dash, em dash, ellipsis, no-break space.
      {"0CCA\x96"
       "0CD8",
       0xCCA, kMoreIds},
      {"0CCA \x97 0CD8", 0xCCA, kMoreIds},
      {"200 \x85"
       "300",
       0x200, kMoreIds},
      {"1A2\xA0"
       "1A3",
       0x1A2, kMoreIds},
      // ... also after an accented (Windows-1252) or Cyrillic (Windows-1251) letter.
      {"1AC Stra\xDF"
       "e\x96"
       "1AD",
       0x1AC, kMoreIds},
      {"1AE caf\xE9\xA0"
       "1AF",
       0x1AE, kMoreIds},
      {"1A2 \xF1\xF2\xEE\xEB\x97"
       "1A3",
       0x1A2, kMoreIds},
      {"1A2 \x93"
       "1A3\x94",
       0x1A2, kMoreIds},
      {"0CCA~0CD8", 0xCCA, kMoreIds},
      {"0CCA:0CD8", 0xCCA, kMoreIds},
      {"0CCA to 0CD8", 0xCCA, kMoreIds},
      // Lists separated by commas, semicolons, slashes or other punctuation, blanks or not.
      {"200,300, 0x400", 0x200, kMoreIds},
      {"200;300", 0x200, kMoreIds},
      {"200 ,300", 0x200, kMoreIds},
      {"0;1", 0, kMoreIds},
      {"200, 0", 0x200, kMoreIds},
      {"1A2/1A3", 0x1A2, kMoreIds},
      {"1A2|1A3", 0x1A2, kMoreIds},
      {"1A2+1A3", 0x1A2, kMoreIds},
      {"1A2\xC2\xA0"
       "1A3",
       0x1A2, kMoreIds},  // a no-break space
      {"DEAD (400)", 0xDEAD, kMoreIds},
      {"FE 1234.", 0xFE, kMoreIds},
      {"10h, 20h", 0x10, kMoreIds},
      {"0x01A2 (418) # hex and decimal", 0x1A2, kMoreIds},  // the 418 comes before the "#"
      {"1A2 1A3 // two", 0x1A2, kMoreIds},
      {"10 0x20h", 0x10, kMoreIds},
      // Further words of hexadecimal digits after blanks.
      {"200 300", 0x200, kMoreIds},
      {"10 20", 0x10, kMoreIds},
      {"   F0D    0F0E", 0xF0D, kMoreIds},
      {"1a2 10abc", 0x1A2, kMoreIds},  // too large for an ID, but written as one
      // Notes that happen to be hexadecimal: a warning too many costs a glance.
      {"1a2 bead", 0x1A2, kMoreIds},
      {"F0D trees 2", 0xF0D, kMoreIds},
      {"F0D tree - bed", 0xF0D, kMoreIds},
      {"1a2 (bed)", 0x1A2, kMoreIds},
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
      {"B\xC3\xA4ume", 0xB, kInWord},   // a letter beyond ASCII
      {"B\xE4ume", 0xB, kInWord},       // the same in an 8-bit code page
      {"1a2\xE2\x80", 0x1A2, kInWord},  // a sequence cut short by the line's end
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
      char item[8];
      std::snprintf(item, sizeof item, "0x%04X", c.id);
      std::vector<std::string> expected;
      // The quote shows bytes beyond ASCII by their codes.
      std::string shown;
      for (unsigned char ch : c.line) {
        char code[8];
        std::snprintf(code, sizeof code, "\\x%02X", ch);
        shown += ch >= 0x80 ? std::string(code) : std::string(1, static_cast<char>(ch));
      }
      if (c.warned == kMoreIds) expected.push_back(partlyRead(1, item, shown));
      if (c.warned == kInWord) expected.push_back(readFromWord(1, item, shown));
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
  const std::string warning = partlyRead(2, "0x01AE", "1AE caf\\xE9\\x961AF");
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
                std::vector<std::string>{partlyRead(4, "0x01AE", "1AE caf\\xE9\\x961AF")});
    }
  }
}

TEST(LoadDeletionList, AUtf16ListIsWarnedOfAsAnEightBitOneIs) {
  // Dashes and spaces beyond ASCII between two IDs, a letter beyond ASCII after one, headings,
  // a decimal in brackets, and notes in Latin, Cyrillic and Chinese letters, in both byte orders.
  struct Case {
    std::u16string line;
    uint16_t id;
    const char* warned;  // "" for none, else what the warning's quote shows
    bool fromWord;
  };
  const Case cases[] = {
      {u"0CCA\u20130CD8", 0xCCA, "0CCA\\u20130CD8", false},      // en dash
      {u"0CCA\u20140CD8", 0xCCA, "0CCA\\u20140CD8", false},      // em dash
      {u"0CCA \u2212 0CD8", 0xCCA, "0CCA \\u2212 0CD8", false},  // minus sign
      {u"1A2\u00A01A3", 0x1A2, "1A2\\u00A01A3", false},          // no-break space
      {u"0x01A2 (418)", 0x1A2, "0x01A2 (418)", false},
      {u"B\u00E4ume", 0xB, "B\\u00E4ume", true},
      {u"Beds", 0xBED, "Beds", true},
      {u"Decorations", 0xDEC, "Decorations", true},
      {u"1A2 caf\u00E9", 0x1A2, "", false},
      {u"1A2 \u0434\u0435\u0440\u0435\u0432\u043E", 0x1A2, "", false},
      {u"1A2 \u6811\u6728", 0x1A2, "", false},
  };
  for (const Case& c : cases) {
    for (bool bigEndian : {false, true}) {
      SCOPED_TRACE(std::string(c.warned) + (bigEndian ? ", big-endian" : ", little-endian"));
      const std::string mark = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
      Loaded got = load(mark + unmarkedUtf16(c.line + u"\r\n", bigEndian));
      EXPECT_EQ(got.ids, std::vector<uint16_t>{c.id});
      char item[8];
      std::snprintf(item, sizeof item, "0x%04X", c.id);
      std::vector<std::string> expected;
      if (*c.warned != '\0') {
        expected.push_back(c.fromWord ? readFromWord(1, item, c.warned)
                                      : partlyRead(1, item, c.warned));
      }
      EXPECT_EQ(got.warnings, expected);
    }
  }
}

TEST(LoadDeletionList, CommentLinesCountAsLinesAndLeaveTheOthersAsTheyWere) {
  Loaded got = load("# trees by the river\n1a2\n// rocks\r\n0CCA-0CD8\n  ; 7\nnone\n7");
  EXPECT_EQ(got.ids, (std::vector<uint16_t>{0x1A2, 0xCCA, 7}));
  EXPECT_EQ(got.lines, (std::vector<uint64_t>{2, 4, 7}));
  EXPECT_EQ(got.warnings, (std::vector<std::string>{partlyRead(4, "0x0CCA", "0CCA-0CD8"),
                                                    ignoredLine(6, "none")}));
}

TEST(LoadDeletionList, AQuotedLineIsEscapedAndCutToFortyColumns) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string shown;
  };
  const std::string many = "1 " + std::string(30, '2') + " " + std::string(30, '3');
  std::string accents = "1 ";
  for (int i = 0; i < 30; ++i) accents += "\xC3\xA9";
  const Case cases[] = {
      {"printable ASCII", "F0D \"bush\" \\ 0F0E\n", "F0D \\\"bush\\\" \\\\ 0F0E"},
      {"a tab and a letter beyond ASCII", "F0D\tcaf\xC3\xA9 2\n", "F0D\\x09caf\\xC3\\xA9 2"},
      {"exactly forty characters", "1 " + std::string(38, '2') + "\n", "1 " + std::string(38, '2')},
      {"a longer line", many + "\n", many.substr(0, 40) + "..."},
      // Nine escapes fill 38 columns; the tenth would pass 40, and is left out whole.
      {"escapes up to the limit", accents + " 2\n",
       "1 \\xC3\\xA9\\xC3\\xA9\\xC3\\xA9\\xC3\\xA9\\xC3..."},
      {"UTF-16", utf16le("1 ") + std::string("\xE9\x00", 2) + utf16le(" 2").substr(2),
       "1 \\u00E9 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Loaded got = load(c.bytes);
    ASSERT_EQ(got.warnings.size(), 1u);
    EXPECT_EQ(got.warnings[0], partlyRead(1, got.ids.at(0) == 1 ? "0x0001" : "0x0F0D", c.shown));
    EXPECT_LE(c.shown.size(), 40u + 3);  // forty columns, and "..."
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
                              readFromWord(3, "0x0004", "4" + std::string(39, 'z') + "...")}));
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
  EXPECT_EQ(bad.warnings[0], ignoredLine(2, "\\u00E9!"));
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
      {std::string("1\n2\0\n3\n", 7), {1, 3}, {ignoredLine(2, "2\\x00")}},
      {std::string("0\0\n", 3), {}, {ignoredLine(1, "0\\x00")}},
      {std::string("0\0"
                   "1\n",
                   4),
       {},
       {ignoredLine(1, "0\\x001")}},
      {std::string("0\0"
                   "12",
                   4),
       {},
       {ignoredLine(1, "0\\x0012")}},
      {std::string("7\n\0\0\n", 5), {7}, {ignoredLine(2, "\\x00\\x00")}},
      {std::string("\0\n", 2), {}, {ignoredLine(1, "\\x00")}},
      // In UTF-16, a NUL character.
      {unmarkedUtf16(std::u16string(u"1\0\n2\n", 5), false), {2}, {ignoredLine(1, "1\\x00")}},
      {std::string("\xFF\xFE"
                   "5\0\0\0\n\0",
                   8),
       {},
       {ignoredLine(1, "5\\x00")}},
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
                              ignoredLine(5, "\\\"q\\\"\\\\\\x01\\xC3\\xA9"),
                              ignoredLine(6, std::string(40, 'z') + "..."),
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
  // A blank line of `blanks` bytes, then a line whose en dash (three bytes) or CR LF the end of
  // the first read (64 KiB) splits, at each place it can.
  for (size_t blanks = 65520; blanks <= 65536; ++blanks) {
    SCOPED_TRACE(blanks);
    Loaded got = load(std::string(blanks, ' ') + "\n1A2\xE2\x80\x93" + "1A3\r\n7\n");
    EXPECT_EQ(got.ids, (std::vector<uint16_t>{0x1A2, 7}));
    EXPECT_EQ(got.lines, (std::vector<uint64_t>{2, 3}));
    EXPECT_EQ(got.warnings,
              std::vector<std::string>{partlyRead(2, "0x01A2", "1A2\\xE2\\x80\\x931A3")});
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
