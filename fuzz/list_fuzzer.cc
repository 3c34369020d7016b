// Fuzzes the reader of todelete.txt. Any bytes must read without a crash or a sanitizer report,
// and give exactly the IDs that a plain reading of the rules of load_deletion_list.h gives, and
// the warnings that reading gives: for each kind (a line that is not an ID, a line whose ID
// begins a longer word, a line with more IDs after its first) the first ten by line number and
// ID, then one count of the rest; and text after a Ctrl-Z, once, with the Ctrl-Z's line. Every
// warning is one line of printable ASCII, its quote at most 40 characters and "...".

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

// The kinds of warning, in the order their counts come.
enum Kind { kIgnored, kInWord, kMoreIds, kTextAfterCtrlZ };

// What a line gives.
struct LineReading {
  enum Kind { kBlank, kComment, kIgnored, kId } kind;
  uint16_t id = 0;
  bool inWord = false;   // an ID whose digits begin a longer word
  bool moreIds = false;  // an ID, and after it what reads as more
};

// True when word is hexadecimal digits, with or without 0x or 0X before them, with or without an
// h or H after them.
bool isNumberWord(std::u32string word) {
  if (word.size() > 1 && (word.back() == 'h' || word.back() == 'H')) word.pop_back();
  size_t i = word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X') ? 2 : 0;
  if (i == word.size()) return false;
  for (; i < word.size(); ++i) {
    if (word[i] > 0x7F || hexDigit(static_cast<char>(word[i])) < 0) return false;
  }
  return true;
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
LineReading readLine(const std::string& line) {
  if (line.find('\0') != std::string::npos) return {LineReading::kIgnored};  // never an ID
  size_t i = 0;
  while (i < line.size() && isBlank(line[i])) ++i;
  if (i == line.size()) return {LineReading::kBlank};
  if (line[i] == '#' || line[i] == ';' || line.compare(i, 2, "//") == 0) {
    return {LineReading::kComment};
  }
  if (line[i] == '+') ++i;
  bool decimal = false, lower = false, upper = false;  // what the ID's text holds
  if (i + 1 < line.size() && line[i] == '0' && (line[i + 1] == 'x' || line[i + 1] == 'X')) {
    i += 2;
    decimal = true;
  }
  size_t digits = 0;
  unsigned long value = 0;
  while (i < line.size() && hexDigit(line[i]) >= 0) {
    decimal = decimal || (line[i] >= '0' && line[i] <= '9');
    lower = lower || (line[i] >= 'a' && line[i] <= 'f');
    upper = upper || (line[i] >= 'A' && line[i] <= 'F');
    value = value * 16 + static_cast<unsigned long>(hexDigit(line[i++]));
    if (value > 0xFFFF) return {LineReading::kIgnored};
    ++digits;
  }
  if (digits == 0) return {LineReading::kIgnored};
  LineReading reading{LineReading::kId, static_cast<uint16_t>(value)};
  std::u32string rest = decode(line.substr(i));
  // The ID is read from a word when it is letters alone in both cases, or when a character of a
  // word follows its digits, or follows the h after digits that hold a decimal one.
  size_t k = decimal && !rest.empty() && (rest[0] == 'h' || rest[0] == 'H') ? 1 : 0;
  if ((!decimal && lower && upper) || (k < rest.size() && isWordChar(rest[k]))) {
    reading.inWord = true;
    return reading;
  }
  // A note after "#" or "//" is not read.
  for (size_t j = k; j < rest.size(); ++j) {
    if (rest[j] == '#' || (rest[j] == '/' && j + 1 < rest.size() && rest[j + 1] == '/')) {
      rest.resize(j);
      break;
    }
  }
  // The rest, cut into words at the characters that are not of a word.
  std::u32string word;
  for (size_t j = k; j <= rest.size(); ++j) {
    if (j == rest.size() || !isWordChar(rest[j])) {
      if (isNumberWord(word)) reading.moreIds = true;
      word.clear();
    } else {
      word += rest[j];
    }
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

// The quoted line of a warning: from its first quote to the quote that ends it, the one before
// " is not an item ID" or before "); put" (a quote within the line is escaped as \").
std::string quoteOf(const Warning& w) {
  const size_t open = w.what.find('"');
  size_t close = w.what.rfind("\" is not an item ID");
  if (close == std::string::npos) close = w.what.rfind("\"); put");
  if (open == std::string::npos || close == std::string::npos || close <= open) fail("no quote", w);
  return w.what.substr(open + 1, close - open - 1);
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

  // Every warning: one line of printable ASCII, its quote bounded.
  for (const Warning& w : reporter.warnings) {
    for (char c : w.file + w.what) {
      if (c < 0x20 || c > 0x7E) fail("not printable ASCII", w);
    }
    if (w.what.find('"') != std::string::npos && quoteOf(w).size() > 40 + 3) fail("too long", w);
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
  std::vector<std::string> lines;  // of each expected warning of a line, the line
  std::vector<Expected> expected;
  size_t counts[3] = {0, 0, 0};  // of each kind of warning
  size_t start = 0;
  for (uint64_t number = 1; start < text.size(); ++number) {
    size_t end = text.find_first_of("\r\n", start);
    std::string line =
        text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    const LineReading r = readLine(line);
    if (r.kind == LineReading::kId) ids.push_back(r.id);
    const bool warned = r.kind == LineReading::kIgnored || r.inWord || r.moreIds;
    const Kind kind = r.kind == LineReading::kIgnored ? kIgnored : r.inWord ? kInWord : kMoreIds;
    if (warned && ++counts[kind] <= CappedWarnings::kShown) {
      expected.push_back({kind, number, r.id, 0});
      lines.push_back(line);
    }
    if (end == std::string::npos) break;
    start = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
  }
  if (textAfterCtrlZ) {
    expected.push_back({kTextAfterCtrlZ, ctrlZLine, 0, 0});
    lines.push_back("");
  }
  for (Kind kind : {kIgnored, kInWord, kMoreIds}) {
    if (counts[kind] > CappedWarnings::kShown) {
      expected.push_back({kind, 0, 0, counts[kind] - CappedWarnings::kShown});
    }
  }
  if (list.ids() != ids) std::abort();

  if (reporter.warnings.size() != expected.size()) std::abort();
  static const char* const kRest[] = {" more lines that are not item IDs ignored",
                                      " more lines whose ID is read from a word",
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
    switch (e.kind) {
      case kIgnored:
        kindMatches = startsWith(w.what, "\"") &&
                      endsWith(w.what, "\" is not an item ID (0 to FFFF); line ignored");
        break;
      case kInWord:
        kindMatches = startsWith(w.what, std::string(item) + " is read from a word (\"") &&
                      endsWith(w.what,
                               "\"); put \"#\" before a line that is not an ID, and write an ID in "
                               "one case, apart from its note");
        break;
      case kTextAfterCtrlZ:
        if (w.what !=
            "the list ends at a Ctrl-Z character on this line; what follows it is not read") {
          fail("not the warning expected", w);
        }
        continue;
      case kMoreIds:
        kindMatches =
            startsWith(w.what, "only " + std::string(item) + " is read from this line (\"") &&
            endsWith(w.what, "\"); put each ID on a line of its own, and a note after \"#\"");
        break;
    }
    if (!kindMatches) fail("not the warning expected", w);
    // A line whose start is printable ASCII without quotes or backslashes is quoted as it is.
    const std::string& line = lines[i];
    const std::string shown = line.substr(0, 40);
    bool plain = true;
    for (char c : shown) plain = plain && c >= 0x20 && c < 0x7F && c != '"' && c != '\\';
    if (plain && quoteOf(w) != shown + (line.size() > 40 ? "..." : "")) fail("not the quote", w);
  }
  return 0;
}
