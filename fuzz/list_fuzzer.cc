// Fuzzes the reader of todelete.txt. Any bytes must read without a crash or a sanitizer report;
// a file without a byte-order mark must give exactly the IDs that a plain reading of the line
// rules gives, and one warning per line that is neither blank nor an ID. Such a file is read as
// UTF-16 when its NUL bytes say so, by the rule the reader states, read here as plainly.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "deletion_list/load_deletion_list.h"
#include "support/mem_env.h"

namespace {

using namespace statics_clean;

class CountingReporter : public Reporter {
 public:
  void warning(const std::string&, const std::string&) override { ++count; }
  size_t count = 0;
};

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The line rules, read as plainly as they are written: -1 blank, -2 ignored, else the ID.
long parseLine(const std::string& line) {
  if (line.find('\0') != std::string::npos) return -2;  // a NUL makes no line an ID
  size_t i = 0;
  while (i < line.size() &&
         (line[i] == ' ' || line[i] == '\t' || line[i] == '\v' || line[i] == '\f'))
    ++i;
  if (i == line.size()) return -1;
  if (line[i] == '+') ++i;
  if (i + 1 < line.size() && line[i] == '0' && (line[i + 1] == 'x' || line[i + 1] == 'X')) i += 2;
  size_t digits = 0;
  unsigned long value = 0;
  while (i < line.size() && hexDigit(line[i]) >= 0) {
    value = value * 16 + static_cast<unsigned long>(hexDigit(line[i++]));
    if (value > 0xFFFF) return -2;
    ++digits;
  }
  return digits == 0 ? -2 : static_cast<long>(value);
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
  CountingReporter reporter;
  Status s = loadDeletionList(&env, ".", &list, &reporter);
  if (!s.ok()) std::abort();

  const bool bom =
      (size >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) ||
      (size >= 2 && (bytes.compare(0, 2, "\xFF\xFE") == 0 || bytes.compare(0, 2, "\xFE\xFF") == 0));
  if (bom) return 0;
  std::string text = unmarkedText(bytes);
  text = text.substr(0, text.find('\x1A'));
  std::vector<uint16_t> ids;
  size_t ignored = 0;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    std::string line =
        text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    long id = parseLine(line);
    if (id >= 0) ids.push_back(static_cast<uint16_t>(id));
    if (id == -2) ++ignored;
    if (end == std::string::npos) break;
    start = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
  }
  if (list.ids() != ids) std::abort();
  const size_t shown = ignored <= CappedWarnings::kShown ? ignored : CappedWarnings::kShown + 1;
  if (reporter.count != shown) std::abort();
  return 0;
}
