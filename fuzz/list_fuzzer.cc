// Fuzzes the reader of todelete.txt. Any bytes must read without a crash or a sanitizer report,
// and keep the promises of the grammar of load_deletion_list.h:
//  - Plain lines: a list whose every line is blank, a "#" comment, or one ID of 1 to 4
//    hexadecimal digits with a decimal one among them, with or without "0x", with a note of
//    letters g to z after a blank, gives exactly those IDs, in order, each with its line and, for
//    decimal digits alone, its decimal reading (but where a comment before the first ID says
//    "decimal" or "dec" and every ID is decimal digits alone: their decimal values, said once at
//    that comment); and where it gives an ID, nothing is said of it
//    but that its ID, decimal digits alone, is written unlike the list's others, or has a digit
//    fewer or more than they have.
//  - Every line said is a line of UTF-8 with no control or invisible character, within 120
//    columns as the tool prints it, a quote in it at most 26 columns and "...".
//  - What is said agrees with what the list holds: a range read as N IDs is those N IDs, in
//    order, on its line, at most kRangeMax; "N IDs are read from" a line, or "all N are read",
//    is N IDs of that line; a line ignored yields none; a line named yields no more than its
//    kind says (text struck out, a box not ticked: none); a group of N IDs has N IDs from its
//    heading's line on.
//  - One thing is said of a line, in the order of the lines (but that UTF-16 text begins there):
//    the lines named never go back, and none is named twice.
//  - Of each kind, at most CappedWarnings::kShown lines are named, and a count of the rest comes
//    only after them. The lines warned of are noted in order; the IDs' lines never go back.
// The rules themselves are the unit tests' (tests/deletion_list_test.cc): this model holds what
// must hold for any writer.

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "deletion_list/list_reading.h"
#include "deletion_list/load_deletion_list.h"
#include "support/mem_env.h"
#include "util/text.h"

namespace {

using namespace statics_clean;

struct Warning {
  std::string file;
  std::string what;
};

class KeepingReporter : public Reporter {
 public:
  void warning(const std::string& file, const std::string& what) override {
    warnings.push_back({file, what});
  }
  std::vector<Warning> warnings;
};

[[noreturn]] void fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "%s: %s\n", what, detail.c_str());
  std::abort();
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The columns of UTF-8 text on a console; npos when it is not well-formed UTF-8 or holds a
// control or invisible character, which nothing said shows as it is.
size_t columnsOfText(const std::string& text) {
  size_t columns = 0;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
  for (size_t i = 0; i < text.size();) {
    char32_t c = p[i];
    const size_t length = c < 0x80 ? 1 : utf8Sequence(p + i, text.size() - i, &c);
    if (length == 0 || isInvisible(c)) return std::string::npos;
    columns += columnsOf(c);
    i += length;
  }
  return columns;
}

// Whether a comment's text says "decimal" or "dec", as a word of ASCII letters; false, and
// *plain false, where it holds a byte beyond ASCII or a control character, which the model does
// not read.
bool saysDecimal(const std::string& text, bool* plain) {
  std::string word;
  bool says = false;
  for (size_t i = 0; i <= text.size(); ++i) {
    const unsigned char c = i < text.size() ? static_cast<unsigned char>(text[i]) : ' ';
    if (c >= 0x80 || (c < 0x20 && c != '\t')) *plain = false;
    if (std::isalnum(c) || c == '_') {
      word += static_cast<char>(std::tolower(c));
      continue;
    }
    says = says || word == "decimal" || word == "dec";
    word.clear();
  }
  return says && *plain;
}

// A plain line, as the model reads it: blank, a "#" comment, or one ID and perhaps a note.
// Returns false for any other line.
bool plainLine(const std::string& line, bool* hasId, uint16_t* id, int32_t* decimal,
               bool* comment) {
  size_t i = 0;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  *hasId = false;
  *comment = i < line.size() && line[i] == '#';
  // "#" and a letter right after it, on a line with a digit or a notation ("$fa", "&Hfa",
  // "fah"), may be a directive ("#define OAK 0x0CCA"), which the model does not read.
  bool notation = line.find_first_of("0123456789$&") != std::string::npos;
  for (size_t k = 1; k < line.size(); ++k) {
    notation = notation || ((line[k] == 'h' || line[k] == 'H') && hexDigit(line[k - 1]) >= 0);
  }
  if (*comment && i + 1 < line.size() && std::isalpha(static_cast<unsigned char>(line[i + 1])) &&
      notation) {
    return false;
  }
  if (i == line.size() || line[i] == '#') return true;
  bool prefixed = false;
  if (line.compare(i, 2, "0x") == 0 || line.compare(i, 2, "0X") == 0) {
    prefixed = true;
    i += 2;
  }
  size_t digits = 0;
  bool decimalDigit = prefixed, letter = false;
  uint32_t value = 0, decimalValue = 0;
  for (; i < line.size() && hexDigit(line[i]) >= 0; ++i, ++digits) {
    value = value * 16 + static_cast<uint32_t>(hexDigit(line[i]));
    decimalValue = decimalValue * 10 + static_cast<uint32_t>(hexDigit(line[i]));
    decimalDigit = decimalDigit || (line[i] >= '0' && line[i] <= '9');
    letter = letter || hexDigit(line[i]) >= 10;
  }
  if (digits == 0 || digits > 4 || !decimalDigit) return false;
  if (i < line.size()) {  // a note: a blank, then letters g to z and blanks
    if (line[i] != ' ' && line[i] != '\t') return false;
    for (; i < line.size(); ++i) {
      const char c = line[i];
      if (c != ' ' && c != '\t' && !((c >= 'g' && c <= 'z') || (c >= 'G' && c <= 'Z'))) {
        return false;
      }
    }
  }
  *hasId = true;
  *id = static_cast<uint16_t>(value);
  *decimal = !prefixed && !letter && decimalValue <= 0xFFFF ? static_cast<int32_t>(decimalValue)
                                                             : DeletionList::kNoDecimalReading;
  return true;
}

// The line a warning names, or 0 for the list as a whole.
uint64_t lineOf(const Warning& w) {
  const size_t colon = w.file.find(':');
  return colon == std::string::npos ? 0 : std::strtoull(w.file.c_str() + colon + 1, nullptr, 10);
}

// The lines the reader says, by what they say of the IDs of their line; a quote is any text.
const std::regex kRange(
    "the range 0x([0-9A-F]{4}) to 0x([0-9A-F]{4}) is read as ([0-9]+) IDs(, whatever its note "
    "says of 0x[0-9A-F]{4})?");
const std::regex kSeveral(
    "([0-9]+) IDs are read from \".*\"|\".*\" holds IDs under more than one label; all ([0-9]+) "
    "are read");
const std::regex kGroup("\".*\" heads another group of IDs; its ([0-9]+) IDs? (is|are) read too");
const std::regex kIgnored(
    "\".*\" holds no ID; line ignored: write the ID first|"
    "\".*\" is not an item ID \\(0 to FFFF\\); line ignored|"
    "\".*\" holds a NUL character; line ignored: save as UTF-8|"
    "a spreadsheet made this ID a number; line ignored: set its column to Text, retype it|"
    "\".*\" is a comment as all are: write the IDs without \"(#|//|;|--|REM)\"|"
    "\".*\" is a comment, as \".+\" begins this list's comments|"
    "\".*\" is struck out; not read|"
    "\".*\" is not read, as its box is not ticked|"
    "[0-9A-F]{1,5} is not read: unlike the list's IDs, and where none stand; if one, write "
    "(0x|&H|\\$)?[0-9A-F]{4,5}h?|"
    "\".*\" is words, not the ID 0x[0-9A-F]{4}: if it is, write [0-9A-F]{4}|"
    "\".*\": \"(O|l|I)\" is a letter, not (zero|one): write (0x)?[0-9A-F]{4}h?");
// What is said of a line that would be an ID but for a letter for a digit.
const std::regex kLetter("\".*\": \"(O|l|I)\" is a letter, not (zero|one): write (0x)?[0-9A-F]{4}h?");
// What is said of a line whose ID is decimal digits alone written unlike the list's other IDs.
const std::regex kDeparts(
    "[0-9]{1,5} is read as (0x[0-9A-F]{4}), unlike the list's IDs; (if it is decimal, write "
    "(0x|&H|\\$)?[0-9A-F]{4,5}h?|if it is a count, put \"#\" first)");
// ... and of a line whose ID has a digit fewer or more than the list's other IDs.
const std::regex kSlip(
    "\".*\" is read as (0x[0-9A-F]{4}), a digit (short of|longer than) the list's IDs");
const std::regex kOneId(
    "only (0x[0-9A-F]{4}) of \".*\" is read: (put one ID on each line|write both ends alike)|"
    "only (0x[0-9A-F]{4}) is read of the range to (0x[0-9A-F]{4}|beyond FFFF), over [0-9]+ IDs; "
    "write smaller ranges|"
    "range (0x[0-9A-F]{4}) to 0x[0-9A-F]{4} runs backwards: only 0x[0-9A-F]{4} is read; write "
    "the lower first|"
    "(0x[0-9A-F]{4}) is read from \".*\"(; an ID has at most 4 digits|; if it is a note, put "
    "\"#\" first|: [0-9]+ is its decimal)|"
    "field [0-9]+ of \".*\" gives (0x[0-9A-F]{4}); IDs are in field [0-9]+|"
    "(0x[0-9A-F]{4}) is read amid words: \".*\"; if a note, put \"#\" first|"
    "(0x[0-9A-F]{4}) is read from \".*\", unlike the list's lines");
const std::regex kOfTheList(
    "the IDs are read (from the [a-z0-9]+ field of each line, fields parted by .*|after the words "
    "that begin each line)|the numbers that begin the lines .*|from this line on, the list is read "
    "as UTF-16 text, which a program added to it|[0-9]+ more .*|"
    "the list's IDs are read as decimal numbers, as ([0-9]+ is above FFFF in hexadecimal|its "
    "heading says|JSON writes numbers)|"
    "\"(/\\*|<!--|--\\[\\[|\\(\\*|\\{-|\"\"\"|''')\" begins a comment that does not end; nothing "
    "after it is read");

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  MemEnv env;
  env.put("todelete.txt", bytes);
  DeletionList list;
  KeepingReporter reporter;
  if (!loadDeletionList(&env, "todelete.txt", &list, &reporter).ok()) fail("failed", "");

  // IDs on lines in order, lines warned of in order.
  if (!std::is_sorted(list.lines().begin(), list.lines().end())) fail("lines go back", "");
  if (!std::is_sorted(list.warnedLines().begin(), list.warnedLines().end())) {
    fail("warned lines go back", "");
  }
  std::map<uint64_t, std::vector<uint16_t>> idsAt;  // each line's IDs
  for (size_t i = 0; i < list.size(); ++i) idsAt[list.lines()[i]].push_back(list.ids()[i]);

  // Each line said: text a console shows, within 120 columns, its quote bounded; what it says
  // agrees with the IDs of its line.
  std::map<std::string, size_t> named;  // of each kind of words, how many lines
  uint64_t lastNamed = 0;
  for (const Warning& w : reporter.warnings) {
    const uint64_t at = lineOf(w);
    if (at != 0 && w.what.compare(0, 18, "from this line on,") != 0) {
      if (at <= lastNamed) fail("a line named twice, or out of order", w.file + ": " + w.what);
      lastNamed = at;
    }
    const std::string shown = "statics-clean: " + w.file + ": " + w.what;
    const size_t columns = columnsOfText(shown);
    if (columns == std::string::npos) fail("not text a console shows", shown);
    if (columns > 120) fail("wider than 120 columns", shown);
    // The quote: the text between the first quote mark and the last, but in the words that
    // quote a mark of their own as well.
    const size_t open = w.what.find('"');
    size_t close = w.what.rfind('"');
    const size_t ownMark = w.what.find("\" is a comment, as \"");
    if (ownMark != std::string::npos) close = ownMark;
    if (std::regex_match(w.what, kLetter)) close = w.what.rfind("\": \"");
    if (open != std::string::npos && close > open + 1 && w.what.find("\"#\"") == std::string::npos &&
        w.what.find("\"//\"") == std::string::npos && w.what.find("\"--\"") == std::string::npos &&
        w.what.find("\";\"") == std::string::npos && w.what.find("\"REM\"") == std::string::npos &&
        w.what.find("(\"1. \")") == std::string::npos &&
        w.what.find("parted by") == std::string::npos &&
        w.what.find("begins a comment that does not end") == std::string::npos &&
        columnsOfText(w.what.substr(open + 1, close - open - 1)) > 26 + 3) {
      fail("quote too long", shown);
    }
    const uint64_t line = lineOf(w);
    const std::vector<uint16_t> none;
    const std::vector<uint16_t>& ids = idsAt.count(line) ? idsAt[line] : none;
    std::smatch m;
    const std::string& what = w.what;
    if (std::regex_match(what, m, kRange)) {
      const unsigned a = std::stoul(m[1], nullptr, 16), b = std::stoul(m[2], nullptr, 16);
      const unsigned n = std::stoul(m[3]);
      if (b < a || n != b - a + 1 || n > kRangeMax || ids.size() != n) fail("not the range", shown);
      for (unsigned k = 0; k < n; ++k) {
        if (ids[k] != a + k) fail("not the range's IDs", shown);
      }
    } else if (std::regex_match(what, m, kSeveral)) {
      const size_t n = std::stoul(m[1].matched ? m[1] : m[2]);
      if (ids.size() != n || n < 2) fail("not the IDs said", shown);
    } else if (std::regex_match(what, m, kGroup)) {
      const size_t n = std::stoul(m[1]);
      const size_t from = static_cast<size_t>(
          std::lower_bound(list.lines().begin(), list.lines().end(), line) - list.lines().begin());
      if (line == 0 || n == 0 || list.size() - from < n || (n == 1) != (m[2] == "is")) {
        fail("not the group's IDs", shown);
      }
    } else if (std::regex_match(what, m, kDeparts) || std::regex_match(what, m, kSlip)) {
      char item[8];
      std::snprintf(item, sizeof item, "0x%04X", ids.empty() ? 0 : ids[0]);
      if (ids.size() != 1 || m[1] != item) fail("not the one ID said", shown);
    } else if (std::regex_match(what, kIgnored)) {
      if (line == 0 || !ids.empty()) fail("a line ignored yields IDs", shown);
    } else if (std::regex_match(what, m, kOneId)) {
      char item[8];
      std::snprintf(item, sizeof item, "0x%04X", ids.empty() ? 0 : ids[0]);
      size_t g = 1;
      while (g < m.size() && !(m[g].matched && m[g].str().compare(0, 2, "0x") == 0)) ++g;
      if (ids.size() != 1 || g == m.size() || m[g] != item) fail("not the one ID said", shown);
    } else if (!std::regex_match(what, kOfTheList)) {
      fail("not a line the reader says", shown);
    }
    if (line != 0) {
      // The words of the kind: what the message says beyond its line's quote and numbers.
      std::string kind;
      bool inQuote = false;
      for (size_t i = 0; i < w.what.size(); ++i) {
        if (w.what[i] == '"' && (i + 1 == w.what.size() || w.what[i + 1] != '#')) inQuote = !inQuote;
        if (!inQuote && !(w.what[i] >= '0' && w.what[i] <= '9')) kind += w.what[i];
      }
      ++named[kind.substr(0, 24)];
    }
  }
  for (const auto& kind : named) {
    if (kind.second > CappedWarnings::kShown * 2) fail("more lines named than shown", kind.first);
  }

  // Plain lines give what they always gave, quietly.
  std::string text = bytes;
  bool plain = text.compare(0, 3, "\xEF\xBB\xBF") != 0 && text.find('\x1A') == std::string::npos &&
               text.find('\0') == std::string::npos;
  std::vector<uint16_t> ids;
  std::vector<uint64_t> lines;
  std::vector<int32_t> decimals;
  std::vector<uint32_t> decimalValues;
  uint64_t number = 1, decimalLine = 0;
  bool allDigitsAlone = true;
  for (size_t start = 0; plain && start < text.size(); ++number) {
    size_t end = text.find_first_of("\r\n", start);
    const std::string line = text.substr(start, end == std::string::npos ? end : end - start);
    bool hasId = false, comment = false;
    uint16_t id = 0;
    int32_t decimal = 0;
    plain = plainLine(line, &hasId, &id, &decimal, &comment);
    if (plain && comment && ids.empty() && decimalLine == 0 && saysDecimal(line, &plain)) {
      decimalLine = number;
    }
    if (hasId) {
      ids.push_back(id);
      lines.push_back(number);
      decimals.push_back(decimal);
      allDigitsAlone = allDigitsAlone && decimal >= 0;
    }
    if (end == std::string::npos) break;
    start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  // Decimal by the list's words: the IDs' decimal values, with no other reading.
  const bool decimalList = plain && decimalLine != 0 && !ids.empty() && allDigitsAlone;
  if (decimalList) {
    for (size_t i = 0; i < ids.size(); ++i) {
      ids[i] = static_cast<uint16_t>(decimals[i]);
      decimals[i] = DeletionList::kNoDecimalReading;
    }
  }
  if (plain) {
    if (list.ids() != ids || list.lines() != lines) fail("plain lines read otherwise", bytes);
    if (list.decimalReadings() != decimals) fail("plain lines' decimal readings", bytes);
    // Quiet, but where every line is a comment that holds an ID, and but for an ID of decimal
    // digits alone written unlike the list's others, on its line.
    for (const Warning& w : reporter.warnings) {
      if (ids.empty()) break;
      if (decimalList && lineOf(w) == decimalLine &&
          w.what == "the list's IDs are read as decimal numbers, as its heading says") {
        continue;
      }
      if (lineOf(w) == 0 &&
          std::regex_match(w.what, std::regex("[0-9]+ more IDs (written unlike the list's others|of "
                                              "a digit fewer or more than the list's) read"))) {
        continue;  // the count of the rest of those kinds
      }
      const size_t at = static_cast<size_t>(
          std::find(lines.begin(), lines.end(), lineOf(w)) - lines.begin());
      const bool departs =
          std::regex_match(w.what, kDeparts) && at < lines.size() && decimals[at] >= 0;
      if (!(departs || std::regex_match(w.what, kSlip)) || at == lines.size()) {
        fail("plain lines said of", w.what);
      }
    }
  }
  return 0;
}
