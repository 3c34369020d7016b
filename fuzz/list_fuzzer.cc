// Fuzzes the reader of todelete.txt. Any bytes must read without a crash or a sanitizer report;
// a file without a byte-order mark must give exactly the IDs that a plain reading of the line
// rules gives, and the warnings that reading gives: for each kind (a line that is not an ID, a
// line read only in part) the first ten by line number and ID, then one count of the rest. Every
// warning is one line of printable ASCII, its quote at most 40 characters and "...". Such a file
// is read as UTF-16 when its NUL bytes say so, by the rule the reader states, read here as
// plainly.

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

// What a line gives.
struct LineReading {
  enum Kind { kBlank, kComment, kIgnored, kId } kind;
  uint16_t id = 0;
  bool partlyRead = false;  // an ID, and after it what reads as more
};

// True when word is hexadecimal digits, with or without 0x or 0X before them.
bool isNumberWord(const std::string& word) {
  size_t i = word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X') ? 2 : 0;
  if (i == word.size()) return false;
  for (; i < word.size(); ++i) {
    if (hexDigit(word[i]) < 0) return false;
  }
  return true;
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
  if (i + 1 < line.size() && line[i] == '0' && (line[i + 1] == 'x' || line[i + 1] == 'X')) i += 2;
  size_t digits = 0;
  unsigned long value = 0;
  while (i < line.size() && hexDigit(line[i]) >= 0) {
    value = value * 16 + static_cast<unsigned long>(hexDigit(line[i++]));
    if (value > 0xFFFF) return {LineReading::kIgnored};
    ++digits;
  }
  if (digits == 0) return {LineReading::kIgnored};
  LineReading reading{LineReading::kId, static_cast<uint16_t>(value)};
  // The rest, cut into words at blanks, commas, semicolons and dashes.
  std::string word;
  for (size_t j = i; j <= line.size(); ++j) {
    if (j == line.size() || isBlank(line[j]) || line[j] == ',' || line[j] == ';' ||
        line[j] == '-') {
      if (isNumberWord(word)) reading.partlyRead = true;
      word.clear();
    } else {
      word += line[j];
    }
  }
  return reading;
}

// A warning as the model expects it: its line (0 for the count of the rest), its ID, and for the
// count, how many more.
struct Expected {
  bool partlyRead;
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

// The text between the first and the last quote of a warning: the quoted line.
std::string quoteOf(const Warning& w) {
  const size_t open = w.what.find('"');
  const size_t close = w.what.rfind('"');
  if (open == std::string::npos || close == open) fail("no quote", w);
  return w.what.substr(open + 1, close - open - 1);
}

// The text of a file without a byte-order mark: its bytes, or its UTF-16 code units when, in
// the first 64 KiB of the file (of an even length unless the file is longer) read in one order, no
// high byte is a CR or LF, some code unit is an ASCII character other than NUL, CR and LF, and
// some code unit is a CR or LF or all are ASCII. A code unit above 0x7F stands as 0x80 here,
// which is neither blank, digit nor line end.
std::string unmarkedText(const std::string& bytes) {
  const std::string head = bytes.substr(0, 65536);
  if (head.size() < 2 || (bytes.size() < 65536 && bytes.size() % 2 != 0)) return bytes;
  for (int highAt : {1, 0}) {  // little-endian, then big-endian
    bool split = false, text = false, lineEnd = false, allAscii = true;
    for (size_t i = 0; i + 1 < head.size(); i += 2) {
      const unsigned char high = static_cast<unsigned char>(head[i + highAt]);
      const unsigned char low = static_cast<unsigned char>(head[i + 1 - highAt]);
      if (high == '\r' || high == '\n') split = true;
      const bool ascii = high == 0 && low != 0 && low < 0x80;
      if (!ascii) allAscii = false;
      if (ascii && (low == '\r' || low == '\n')) lineEnd = true;
      if (ascii && low != '\r' && low != '\n') text = true;
    }
    if (split || !text || !(lineEnd || allAscii)) continue;
    std::string units;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
      const unsigned low = static_cast<unsigned char>(bytes[i + 1 - highAt]);
      const unsigned high = static_cast<unsigned char>(bytes[i + highAt]);
      const unsigned unit = high << 8 | low;
      units += unit <= 0x7F ? static_cast<char>(unit) : '\x80';
    }
    return units;
  }
  return bytes;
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

  const bool bom =
      (size >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) ||
      (size >= 2 && (bytes.compare(0, 2, "\xFF\xFE") == 0 || bytes.compare(0, 2, "\xFE\xFF") == 0));
  if (bom) return 0;
  std::string text = unmarkedText(bytes);
  text = text.substr(0, text.find('\x1A'));
  std::vector<uint16_t> ids;
  std::vector<std::string> lines;  // of each expected warning of a line, the line
  std::vector<Expected> expected;
  size_t ignored = 0, partlyRead = 0;
  size_t start = 0;
  for (uint64_t number = 1; start < text.size(); ++number) {
    size_t end = text.find_first_of("\r\n", start);
    std::string line =
        text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    const LineReading r = readLine(line);
    if (r.kind == LineReading::kId) ids.push_back(r.id);
    if (r.kind == LineReading::kIgnored && ++ignored <= CappedWarnings::kShown) {
      expected.push_back({false, number, 0, 0});
      lines.push_back(line);
    }
    if (r.partlyRead && ++partlyRead <= CappedWarnings::kShown) {
      expected.push_back({true, number, r.id, 0});
      lines.push_back(line);
    }
    if (end == std::string::npos) break;
    start = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
  }
  if (ignored > CappedWarnings::kShown) {
    expected.push_back({false, 0, 0, ignored - CappedWarnings::kShown});
  }
  if (partlyRead > CappedWarnings::kShown) {
    expected.push_back({true, 0, 0, partlyRead - CappedWarnings::kShown});
  }
  if (list.ids() != ids) std::abort();

  if (reporter.warnings.size() != expected.size()) std::abort();
  for (size_t i = 0; i < expected.size(); ++i) {
    const Expected& e = expected[i];
    const Warning& w = reporter.warnings[i];
    if (e.line == 0) {
      const std::string rest =
          std::to_string(e.more) + (e.partlyRead ? " more lines of which only the first ID is read"
                                                 : " more lines that are not item IDs ignored");
      if (w.file != "todelete.txt" || w.what != rest) fail("not the count expected", w);
      continue;
    }
    if (w.file != "todelete.txt:" + std::to_string(e.line)) fail("not the line expected", w);
    char head[64];
    std::snprintf(head, sizeof head, "only 0x%04X is read from this line (\"", e.id);
    const bool kindMatches =
        e.partlyRead
            ? startsWith(w.what, head) && endsWith(w.what, "\"); put each ID on a line of its own")
            : startsWith(w.what, "\"") &&
                  endsWith(w.what, "\" is not an item ID (0 to FFFF); line ignored");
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
