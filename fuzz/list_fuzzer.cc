// Fuzzes the reader of todelete.txt. Any bytes must read without a crash or a sanitizer report,
// and give exactly the IDs, lines and decimal readings that a plain reading of the rules of
// load_deletion_list.h gives, and the warnings that reading gives: for each kind (a line that is
// not an ID, a line whose ID begins a longer word, one of more than four digits, a decimal beside
// its hexadecimal form, a range, a line with more IDs after its first) the first ten by line
// number and ID, then one count of the rest; and text after a Ctrl-Z, once, with the Ctrl-Z's
// line. The lines warned of are noted in the list. Every warning is one line of UTF-8 with no
// control or invisible character, its quote at most 26 columns and "...", and the whole line,
// as the tool prints it, at most 120 columns.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "deletion_list/load_deletion_list.h"
#include "support/mem_env.h"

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

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

// The blanks of a line: those, and the spaces people cannot see.
bool isSpace(char32_t c) {
  static const std::u32string kSpaces =
      U" \t\v\f\u00A0\u2000\u2001\u2002\u2003\u2004\u2005\u2006\u2007\u2008\u2009\u200A\u200B"
      U"\u202F\u205F\u3000\uFEFF";
  return kSpaces.find(c) != std::u32string::npos;
}

// The kinds of warning, in the order their counts come.
enum Kind { kIgnored, kInWord, kLongId, kBesideHex, kRange, kMoreIds, kTextAfterCtrlZ };

// What a line gives.
struct LineReading {
  enum Kind { kBlank, kComment, kIgnored, kId } kind;
  uint16_t id = 0;
  int32_t decimalReading = -1;      // when the ID is decimal digits alone, their decimal value
  ::Kind warned = kTextAfterCtrlZ;  // the line's warning; kTextAfterCtrlZ for none
};

// The value of word when it is a number: hexadecimal digits of which one is decimal or with 0x
// or 0X before them, with or without an h or H after them (0x10000 for any value above FFFF);
// else -1.
long numberValue(std::u32string word) {
  if (word.size() > 1 && (word.back() == 'h' || word.back() == 'H')) word.pop_back();
  const bool prefixed = word.size() >= 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X');
  size_t i = prefixed ? 2 : 0;
  if (i == word.size()) return -1;
  bool decimal = prefixed;
  long value = 0;
  for (; i < word.size(); ++i) {
    if (word[i] > 0x7F || hexDigit(static_cast<char>(word[i])) < 0) return -1;
    decimal = decimal || (word[i] >= '0' && word[i] <= '9');
    value = std::min(value * 16 + hexDigit(static_cast<char>(word[i])), 0x10000L);
  }
  return decimal ? value : -1;
}

// Whether word, decimal digits alone, is the decimal form of value, and another number than the
// same digits read as hexadecimal: "418" of 0x1A2.
bool isDecimalFormOf(const std::u32string& word, unsigned long value) {
  unsigned long decimal = 0, hex = 0;
  for (char32_t c : word) {
    if (c < '0' || c > '9') return false;
    decimal = std::min(decimal * 10 + (c - '0'), 0x10000ul);
    hex = std::min(hex * 16 + (c - '0'), 0x10000ul);
  }
  return !word.empty() && decimal == value && decimal != hex;
}

// A sign that joins the ends of a range.
bool isRangeSign(char32_t c) {
  return std::u32string(U"-~\u2010\u2011\u2012\u2013\u2014\u2015\u2026\u2212\u301C\uFF0D\uFF5E")
             .find(c) != std::u32string::npos;
}

// Beyond ASCII, the characters that separate words, as ranges.
const char32_t kBreaksBeyondAscii[][2] = {
    {0xA0, 0xA9},     {0xAB, 0xB1},     {0xB4, 0xB4},     {0xB6, 0xB8},     {0xBB, 0xBB},
    {0xBF, 0xBF},     {0xD7, 0xD7},     {0xF7, 0xF7},     {0x2000, 0x206F}, {0x2190, 0x22FF},
    {0x3000, 0x3003}, {0x3008, 0x3011}, {0x3014, 0x301F}, {0x3030, 0x3030}, {0xFEFF, 0xFEFF},
    {0xFF01, 0xFF0F}, {0xFF1A, 0xFF20}, {0xFF3B, 0xFF40}, {0xFF5B, 0xFF65},
};

// A character that belongs to a word: an ASCII letter or digit, "_", or a character beyond ASCII
// outside the ranges above.
bool isWordChar(char32_t c) {
  if (c > 0x7F) {
    for (const auto& range : kBreaksBeyondAscii) {
      if (c >= range[0] && c <= range[1]) return false;
    }
    return true;
  }
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

// A byte beyond ASCII as the "ANSI" code pages have it: their quotes, bullet, dashes, ellipsis,
// guillemets and no-break space as those characters, anything else as U+FFFD, a letter.
char32_t ansiCharacter(unsigned char byte) {
  switch (byte) {
    case 0x82: return U'\u201A';
    case 0x84: return U'\u201E';
    case 0x85: return U'\u2026';
    case 0x8B: return U'\u2039';
    case 0x91: return U'\u2018';
    case 0x92: return U'\u2019';
    case 0x93: return U'\u201C';
    case 0x94: return U'\u201D';
    case 0x95: return U'\u2022';
    case 0x96: return U'\u2013';
    case 0x97: return U'\u2014';
    case 0x9B: return U'\u203A';
    case 0xA0: return U'\u00A0';
    case 0xAB: return U'\u00AB';
    case 0xBB: return U'\u00BB';
    default: return U'\uFFFD';
  }
}

// The length of a UTF-8 sequence by its lead byte (0: no lead byte), and the range of the byte
// after the lead.
size_t sequenceLength(unsigned char lead, unsigned char* low, unsigned char* high) {
  *low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
  *high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// The characters of bytes: a well-formed UTF-8 sequence is its character, and any other byte
// beyond ASCII is taken as ansiCharacter says.
std::u32string decode(const std::string& bytes) {
  std::u32string out;
  for (size_t i = 0; i < bytes.size();) {
    const unsigned char lead = static_cast<unsigned char>(bytes[i]);
    unsigned char low, high;
    const size_t length = sequenceLength(lead, &low, &high);
    size_t n = 1;  // how many bytes of the sequence are there and may stand in it
    while (n < length && i + n < bytes.size()) {
      const unsigned char next = static_cast<unsigned char>(bytes[i + n]);
      if (next < (n == 1 ? low : 0x80) || next > (n == 1 ? high : 0xBF)) break;
      ++n;
    }
    if (length > 0 && n == length) {
      char32_t c = lead & (0x7F >> length);
      for (size_t k = 1; k < n; ++k) c = c << 6 | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
      out += c;
      i += n;
    } else {
      out += lead < 0x80 ? char32_t{lead} : ansiCharacter(lead);
      ++i;
    }
  }
  return out;
}

// The line rules, read as plainly as they are written.
LineReading readLine(const std::string& bytes) {
  if (bytes.find('\0') != std::string::npos) return {LineReading::kIgnored};  // never an ID
  const std::u32string line = decode(bytes);
  auto at = [&](size_t k) { return k < line.size() ? line[k] : U'\n'; };
  size_t i = 0;
  while (i < line.size() && isSpace(line[i])) ++i;
  if (i == line.size()) return {LineReading::kBlank};
  if (line[i] == '#' || line[i] == ';' || (line[i] == '/' && at(i + 1) == '/')) {
    return {LineReading::kComment};
  }
  if (line[i] == '+') ++i;
  bool prefixed = false, decimal = false, lower = false, upper = false;  // what the ID holds
  if (at(i) == '0' && (at(i + 1) == 'x' || at(i + 1) == 'X')) {
    i += 2;
    prefixed = decimal = true;
  }
  size_t digits = 0;
  unsigned long value = 0, decimalValue = 0;
  while (at(i) < 0x80 && hexDigit(static_cast<char>(at(i))) >= 0) {
    const char c = static_cast<char>(line[i++]);
    decimal = decimal || (c >= '0' && c <= '9');
    lower = lower || (c >= 'a' && c <= 'f');
    upper = upper || (c >= 'A' && c <= 'F');
    value = value * 16 + static_cast<unsigned long>(hexDigit(c));
    decimalValue = std::min(decimalValue * 10 + static_cast<unsigned long>(hexDigit(c)), 0x10000ul);
    if (value > 0xFFFF) return {LineReading::kIgnored};
    ++digits;
  }
  if (digits == 0) return {LineReading::kIgnored};
  LineReading reading{LineReading::kId, static_cast<uint16_t>(value)};
  const bool suffixed = decimal && (at(i) == 'h' || at(i) == 'H');
  if (suffixed) ++i;
  if (!prefixed && !suffixed && !lower && !upper && decimalValue <= 0xFFFF) {
    reading.decimalReading = static_cast<int32_t>(decimalValue);
  }
  // The ID is read from a word when it is letters alone in both cases, or when a character of a
  // word follows its digits, or follows the h after digits that hold a decimal one.
  if ((!decimal && lower && upper) || (i < line.size() && isWordChar(line[i]))) {
    reading.warned = kInWord;
    return reading;
  }
  if (digits > 4) {
    reading.warned = kLongId;
    return reading;
  }
  // The rest, cut into words at the characters that are not of a word; a note from a "#" or
  // "//" in the breaks on.
  struct Word {
    std::u32string text;
    bool inNote;
    bool joinedBefore;  // the breaks before it hold a range's sign
  };
  std::vector<Word> words;
  bool inNote = false, joined = false;
  for (size_t j = i; j < line.size();) {
    if (isWordChar(line[j])) {
      size_t end = j;
      while (end < line.size() && isWordChar(line[end])) ++end;
      words.push_back({line.substr(j, end - j), inNote, joined});
      joined = false;
      j = end;
      continue;
    }
    if (line[j] == '#' || (line[j] == '/' && at(j + 1) == '/')) inNote = true;
    if (isRangeSign(line[j]) || (line[j] == '.' && at(j + 1) == '.')) joined = true;
    ++j;
  }
  const bool decimalDiffers = reading.decimalReading >= 0 && decimalValue != value;
  for (const Word& w : words) {
    if (decimalDiffers && numberValue(w.text) == static_cast<long>(decimalValue)) {
      reading.warned = kBesideHex;
      reading.decimalReading = -1;
      return reading;
    }
  }
  // The ID's own value in decimal, anywhere, is a note that says the ID is hexadecimal.
  for (const Word& w : words) {
    if (isDecimalFormOf(w.text, value)) reading.decimalReading = -1;
  }
  // A range: the first word after the ID, past any "to", is a number, with a range's sign or
  // "to" before it; any other number before a note is one more ID.
  bool rangeJoined = false;
  size_t first = 0;
  for (; first < words.size(); ++first) {
    rangeJoined = rangeJoined || words[first].joinedBefore;
    const std::u32string& t = words[first].text;
    const bool to = t.size() == 2 && (t[0] == 't' || t[0] == 'T') && (t[1] == 'o' || t[1] == 'O');
    if (!to || words[first].inNote) break;
    rangeJoined = true;
  }
  for (size_t k = first; k < words.size(); ++k) {
    if (words[k].inNote || numberValue(words[k].text) < 0) continue;
    if (isDecimalFormOf(words[k].text, value)) continue;
    reading.warned = k == first && rangeJoined ? kRange : kMoreIds;
    return reading;
  }
  return reading;
}

// A warning as the model expects it: its line (0 for the count of the rest), its ID, and for the
// count, how many more.
struct Expected {
  Kind kind;
  uint64_t line;
  uint16_t id;
  size_t more;
};

[[noreturn]] void fail(const char* what, const Warning& w) {
  std::fprintf(stderr, "%s: %s: %s\n", what, w.file.c_str(), w.what.c_str());
  std::abort();
}

bool startsWith(const std::string& s, const std::string& head) {
  return s.compare(0, head.size(), head) == 0;
}
bool endsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The quoted line of a warning that quotes one: from its first quote to the quote before the
// words that end the warning.
std::string quoteOf(const Warning& w) {
  const size_t open = w.what.find('"');
  size_t close = std::string::npos;
  for (const char* tail :
       {"\" is not an item ID (0 to FFFF); line ignored", "\"; put \"#\" before a note",
        "\"; an ID has at most 4 digits", "\" is read: put one ID on each line"}) {
    if (endsWith(w.what, tail)) close = w.what.size() - std::string(tail).size();
  }
  if (open == std::string::npos || close == std::string::npos || close <= open) fail("no quote", w);
  return w.what.substr(open + 1, close - open - 1);
}

// The columns of UTF-8 text on a console (two for a wide East Asian character, none for a
// combining accent); npos when it is not well-formed UTF-8 or holds a control or invisible
// character, which a warning never shows as it is.
size_t columnsOf(const std::string& text) {
  size_t columns = 0;
  for (size_t i = 0; i < text.size();) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    unsigned char low, high;
    const size_t length = lead < 0x80 ? 1 : sequenceLength(lead, &low, &high);
    if (length == 0 || i + length > text.size()) return std::string::npos;
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
      const unsigned char next = static_cast<unsigned char>(text[i + k]);
      if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF)) return std::string::npos;
      c = c << 6 | (next & 0x3F);
    }
    i += length;
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0xAD || (c >= 0x200B && c <= 0x200F) ||
        (c >= 0x2028 && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F) || c == 0xFEFF ||
        (c >= 0xD800 && c <= 0xDFFF)) {
      return std::string::npos;
    }
    const bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF && c != 0x303F) ||
                      (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
                      (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
                      (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1F64F) ||
                      (c >= 0x1F900 && c <= 0x1F9FF) || (c >= 0x20000 && c <= 0x3FFFD);
    columns += c >= 0x300 && c <= 0x36F ? 0 : wide ? 2 : 1;
  }
  return columns;
}

// The text of a file, as 8-bit text: its bytes, after a UTF-8 byte-order mark if it has one; or,
// in UTF-16, its code units, each as the UTF-8 bytes of the character it is, which read back as
// that character (a surrogate as U+FFFD's, a letter, as it is one). A file is UTF-16 when it
// starts with FF FE (little-endian) or FE FF (big-endian), or when in one byte order its first
// 64 KiB (of an even length unless the file is longer) have no high byte CR or LF, some code unit
// an ASCII character other than NUL, CR and LF, and some code unit a CR or LF or all ASCII.
std::string textOf(const std::string& bytes) {
  if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) return bytes.substr(3);
  int highAt = bytes.compare(0, 2, "\xFF\xFE") == 0   ? 1
               : bytes.compare(0, 2, "\xFE\xFF") == 0 ? 0
                                                      : -1;
  const size_t start = highAt < 0 ? 0 : 2;
  const std::string head = bytes.substr(0, 65536);
  for (int order : {1, 0}) {  // little-endian, then big-endian
    if (highAt >= 0 || head.size() < 2 || (bytes.size() < 65536 && bytes.size() % 2 != 0)) break;
    bool split = false, text = false, lineEnd = false, allAscii = true;
    for (size_t i = 0; i + 1 < head.size(); i += 2) {
      const unsigned char high = static_cast<unsigned char>(head[i + order]);
      const unsigned char low = static_cast<unsigned char>(head[i + 1 - order]);
      if (high == '\r' || high == '\n') split = true;
      const bool ascii = high == 0 && low != 0 && low < 0x80;
      if (!ascii) allAscii = false;
      if (ascii && (low == '\r' || low == '\n')) lineEnd = true;
      if (ascii && low != '\r' && low != '\n') text = true;
    }
    if (!split && text && (lineEnd || allAscii)) highAt = order;
  }
  if (highAt < 0) return bytes;
  std::string units;
  for (size_t i = start; i + 1 < bytes.size(); i += 2) {
    const unsigned low = static_cast<unsigned char>(bytes[i + 1 - highAt]);
    const unsigned high = static_cast<unsigned char>(bytes[i + highAt]);
    const unsigned unit = high << 8 | low;
    if (unit <= 0x7F) {
      units += static_cast<char>(unit);
    } else if (unit <= 0x7FF) {
      units += static_cast<char>(0xC0 | unit >> 6);
      units += static_cast<char>(0x80 | (unit & 0x3F));
    } else {
      const unsigned c = unit >= 0xD800 && unit <= 0xDFFF ? 0xFFFD : unit;
      units += static_cast<char>(0xE0 | c >> 12);
      units += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      units += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return units;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  MemEnv env;
  env.put("todelete.txt", bytes);
  DeletionList list;
  KeepingReporter reporter;
  Status s = loadDeletionList(&env, "todelete.txt", &list, &reporter);
  if (!s.ok()) std::abort();

  // Every warning: one line of text as a console shows it, its quote bounded, within 120 columns.
  for (const Warning& w : reporter.warnings) {
    const size_t columns = columnsOf("statics-clean: " + w.file + ": " + w.what);
    if (columns == std::string::npos) fail("not text a console shows", w);
    if (columns > 120) fail("wider than 120 columns", w);
    if (w.what.find('"') != std::string::npos && w.what.find(" is read as ") == std::string::npos &&
        w.what.find("Ctrl-Z") == std::string::npos && columnsOf(quoteOf(w)) > 26 + 3) {
      fail("too long", w);
    }
  }

  std::string text = textOf(bytes);
  // The text ends at a Ctrl-Z; more than blanks, line ends, NULs and Ctrl-Z after it is warned of,
  // with the Ctrl-Z's line.
  const size_t ctrlZ = text.find('\x1A');
  bool textAfterCtrlZ = false;
  uint64_t ctrlZLine = 1;
  if (ctrlZ != std::string::npos) {
    for (size_t j = ctrlZ + 1; j < text.size(); ++j) {
      const char c = text[j];
      if (!isBlank(c) && c != '\r' && c != '\n' && c != '\0' && c != '\x1A') textAfterCtrlZ = true;
    }
    for (size_t j = 0; j < ctrlZ; ++j) {
      if (text[j] == '\r' || (text[j] == '\n' && (j == 0 || text[j - 1] != '\r'))) ++ctrlZLine;
    }
  }
  text = text.substr(0, ctrlZ);
  std::vector<uint16_t> ids;
  std::vector<uint64_t> idLines, warnedLines;
  std::vector<int32_t> decimalReadings;
  std::vector<std::string> lines;  // of each expected warning of a line, the line
  std::vector<Expected> expected;
  size_t counts[6] = {0, 0, 0, 0, 0, 0};  // of each kind of warning
  size_t start = 0;
  for (uint64_t number = 1; start < text.size(); ++number) {
    size_t end = text.find_first_of("\r\n", start);
    std::string line =
        text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    const LineReading r = readLine(line);
    if (r.kind == LineReading::kId) {
      ids.push_back(r.id);
      idLines.push_back(number);
      decimalReadings.push_back(r.decimalReading);
    }
    const Kind kind = r.kind == LineReading::kIgnored ? kIgnored : r.warned;
    if (kind != kTextAfterCtrlZ) {
      warnedLines.push_back(number);
      if (++counts[kind] <= CappedWarnings::kShown) {
        expected.push_back({kind, number, r.id, 0});
        lines.push_back(line);
      }
    }
    if (end == std::string::npos) break;
    start = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
  }
  if (textAfterCtrlZ) {
    expected.push_back({kTextAfterCtrlZ, ctrlZLine, 0, 0});
    lines.push_back("");
    warnedLines.push_back(ctrlZLine);
  }
  for (Kind kind : {kIgnored, kInWord, kLongId, kBesideHex, kRange, kMoreIds}) {
    if (counts[kind] > CappedWarnings::kShown) {
      expected.push_back({kind, 0, 0, counts[kind] - CappedWarnings::kShown});
    }
  }
  if (list.ids() != ids || list.lines() != idLines) std::abort();
  if (list.decimalReadings() != decimalReadings) std::abort();
  if (list.warnedLines() != warnedLines) std::abort();

  if (reporter.warnings.size() != expected.size()) std::abort();
  static const char* const kRest[] = {" more lines that are not item IDs ignored",
                                      " more lines whose ID is read from a word",
                                      " more lines whose ID has more than 4 digits",
                                      " more lines with a decimal ID beside its hexadecimal form",
                                      " more ranges of which only the first ID is deleted",
                                      " more lines of which only the first ID is read"};
  for (size_t i = 0; i < expected.size(); ++i) {
    const Expected& e = expected[i];
    const Warning& w = reporter.warnings[i];
    if (e.line == 0) {
      if (w.file != "todelete.txt" || w.what != std::to_string(e.more) + kRest[e.kind]) {
        fail("not the count expected", w);
      }
      continue;
    }
    if (w.file != "todelete.txt:" + std::to_string(e.line)) fail("not the line expected", w);
    char item[8];
    std::snprintf(item, sizeof item, "0x%04X", e.id);
    bool kindMatches = false;
    bool quoted = true;
    switch (e.kind) {
      case kIgnored:
        kindMatches = startsWith(w.what, "\"") &&
                      endsWith(w.what, "\" is not an item ID (0 to FFFF); line ignored");
        break;
      case kInWord:
        kindMatches = startsWith(w.what, std::string(item) + " is read from the word \"") &&
                      endsWith(w.what, "\"; put \"#\" before a note");
        break;
      case kLongId:
        kindMatches = startsWith(w.what, std::string(item) + " is read from \"") &&
                      endsWith(w.what, "\"; an ID has at most 4 digits");
        break;
      case kBesideHex: {
        // The ID's digits, read as a decimal number, give the hexadecimal number beside them.
        const size_t close = w.what.find('"', 1);
        const std::string digits = w.what.substr(1, close == std::string::npos ? 0 : close - 1);
        const unsigned long decimal = digits.empty() ? 0x10000 : std::stoul(digits);
        char hex[8];
        std::snprintf(hex, sizeof hex, "%04lX", decimal);
        kindMatches = decimal <= 0xFFFF && w.what == "\"" + digits + "\" is read as " + item +
                                                         "; if it is the decimal of 0x" + hex +
                                                         " beside it, put " + hex + " first";
        quoted = false;
        break;
      }
      case kRange:
        kindMatches = w.what == "a range is not read; only " + std::string(item) +
                                    " is deleted: put every ID of it on its own line";
        quoted = false;
        break;
      case kTextAfterCtrlZ:
        if (w.what !=
            "the list ends at a Ctrl-Z character on this line; what follows it is not read") {
          fail("not the warning expected", w);
        }
        continue;
      case kMoreIds:
        kindMatches = startsWith(w.what, "only " + std::string(item) + " of \"") &&
                      endsWith(w.what, "\" is read: put one ID on each line");
        break;
    }
    if (!kindMatches) fail("not the warning expected", w);
    // A line whose start is printable ASCII but a tab is quoted as it is, up to a character
    // beyond ASCII after it, which may be an accent that combines with the 26th (no column).
    const std::string& line = lines[i];
    const std::string shown = line.substr(0, 26);
    bool plain = line.size() <= 26 || static_cast<unsigned char>(line[26]) < 0x80;
    for (char c : shown) plain = plain && c >= 0x20 && c < 0x7F;
    if (quoted && plain && quoteOf(w) != shown + (line.size() > 26 ? "..." : "")) {
      fail("not the quote", w);
    }
  }
  return 0;
}
