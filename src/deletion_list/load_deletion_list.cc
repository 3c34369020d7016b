#include "deletion_list/load_deletion_list.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <new>

#include "deletion_list/list_text.h"

namespace statics_clean {
namespace {

// What a line yields: nothing (a blank line, a comment), a warning that it is ignored, or an ID,
// read whole or in part.
enum class Yield { kNothing, kIgnored, kId, kIdFromWord, kIdAndMore };
struct LineReading {
  Yield yield;
  uint16_t id = 0;
};

bool isBlank(char32_t c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

int hexValue(char32_t c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
  return -1;
}

// The characters that separate words: in ASCII all but letters, digits and "_"; beyond it, the
// punctuation, spaces and signs that lists are written with in place of ASCII ones: Latin-1's
// (not its letters, superscripts, ordinals and fractions), general punctuation (spaces, dashes,
// quotes, the ellipsis), arrows and operators (the minus sign), the byte-order mark, and those of
// CJK text and the full-width forms, as input methods type them.
constexpr char32_t kBreaks[][2] = {
    {0x00, 0x2F},     {0x3A, 0x40},     {0x5B, 0x5E},     {0x60, 0x60},     {0x7B, 0x7F},
    {0xA0, 0xA9},     {0xAB, 0xB1},     {0xB4, 0xB4},     {0xB6, 0xB8},     {0xBB, 0xBB},
    {0xBF, 0xBF},     {0xD7, 0xD7},     {0xF7, 0xF7},     {0x2000, 0x206F}, {0x2190, 0x22FF},
    {0x3000, 0x3003}, {0x3008, 0x3011}, {0x3014, 0x301F}, {0x3030, 0x3030}, {0xFEFF, 0xFEFF},
    {0xFF01, 0xFF0F}, {0xFF1A, 0xFF20}, {0xFF3B, 0xFF40}, {0xFF5B, 0xFF65},
};

// The characters of words up to U+FFFF, a bit each, so that each is told by one look.
constexpr auto kWordChars = [] {
  std::array<uint32_t, 0x10000 / 32> bits{};
  for (uint32_t& word : bits) word = ~0u;
  for (const auto& range : kBreaks) {
    for (char32_t c = range[0]; c <= range[1]; ++c) bits[c / 32] &= ~(1u << c % 32);
  }
  return bits;
}();

bool isWordChar(char32_t c) { return c > 0xFFFF || (kWordChars[c / 32] >> c % 32 & 1) != 0; }

// A number, read from *c on: "0x" or "0X" and hexadecimal digits, or hexadecimal digits.
struct Number {
  int digits = 0;        // none when there is no number ("0x" alone has none)
  uint32_t value = 0;    // 0x10000 for any value above FFFF
  bool decimal = false;  // written with a decimal digit (the 0 of "0x" counts)
  bool lower = false;    // with a letter in lower case
  bool upper = false;    // with a letter in upper case
};

Number readNumber(ListText* line, char32_t* c) {
  Number n;
  if (*c == '0') {
    n.digits = 1;
    n.decimal = true;
    *c = line->next();
    if (*c == 'x' || *c == 'X') {
      n.digits = 0;
      *c = line->next();
    }
  }
  for (int digit; (digit = hexValue(*c)) >= 0; *c = line->next()) {
    ++n.digits;
    n.value = std::min<uint32_t>(n.value * 16 + static_cast<uint32_t>(digit), 0x10000);
    n.decimal = n.decimal || digit < 10;
    n.lower = n.lower || *c >= 'a';
    n.upper = n.upper || (digit >= 10 && *c <= 'F');
  }
  return n;
}

// What the line's characters yield, by the rules of load_deletion_list.h, a NUL aside. It may
// leave the line before its end.
LineReading readCharacters(ListText* line) {
  char32_t c = line->next();
  while (isBlank(c)) c = line->next();
  if (c == ListText::kLineEnd || c == '#' || c == ';') return {Yield::kNothing};
  if (c == '/') return {line->next() == '/' ? Yield::kNothing : Yield::kIgnored};
  if (c == '+') c = line->next();
  const Number id = readNumber(line, &c);
  if (id.digits == 0 || id.value > 0xFFFF) return {Yield::kIgnored};

  const uint16_t value = static_cast<uint16_t>(id.value);
  if (id.decimal && (c == 'h' || c == 'H')) c = line->next();
  if (isWordChar(c) || (!id.decimal && id.lower && id.upper)) return {Yield::kIdFromWord, value};
  // What follows, up to a note: breaks, and words between them, of which one may be a number,
  // with or without an "h" after it.
  while (c != ListText::kLineEnd && c != '#') {
    if (!isWordChar(c)) {
      const char32_t before = c;
      c = line->next();
      if (before == '/' && c == '/') break;
      continue;
    }
    const Number word = readNumber(line, &c);
    if (word.digits > 0 && (c == 'h' || c == 'H')) c = line->next();
    if (word.digits > 0 && !isWordChar(c)) return {Yield::kIdAndMore, value};
    while (isWordChar(c)) c = line->next();  // the rest of a word that is no number
  }
  return {Yield::kId, value};
}

// What the line yields; a line that holds a NUL is no ID's text.
LineReading readLine(ListText* line) {
  const LineReading reading = readCharacters(line);
  return line->lineHoldsNul() ? LineReading{Yield::kIgnored} : reading;
}

Status readList(ReadableFile* file, const std::string& path, DeletionList* list,
                Reporter* reporter) {
  ListText text(file);
  CappedWarnings ignored(reporter), fromWords(reporter), moreIds(reporter);
  auto warn = [&](const std::string& what) {
    reporter->warning(path + ":" + std::to_string(text.lineNumber()), what);
  };
  while (text.nextLine()) {
    const LineReading line = readLine(&text);
    if (text.failed()) return text.status();  // and the line may be cut short
    if (line.yield == Yield::kIgnored && ignored.next()) {
      warn("\"" + text.quote() + "\" is not an item ID (0 to FFFF); line ignored");
    }
    if (line.yield == Yield::kNothing || line.yield == Yield::kIgnored) continue;
    list->append(line.id, text.lineNumber());
    char item[8];
    if (line.yield != Yield::kId) std::snprintf(item, sizeof item, "0x%04X", line.id);
    if (line.yield == Yield::kIdFromWord && fromWords.next()) {
      warn(std::string(item) + " is read from a word (\"" + text.quote() +
           "\"); put \"#\" before a line that is not an ID, and write an ID in one case, apart "
           "from its note");
    }
    if (line.yield == Yield::kIdAndMore && moreIds.next()) {
      warn(std::string("only ") + item + " is read from this line (\"" + text.quote() +
           "\"); put each ID on a line of its own, and a note after \"#\"");
    }
  }
  if (text.failed()) return text.status();
  if (const uint64_t line = text.lineOfCtrlZBeforeText()) {
    reporter->warning(path + ":" + std::to_string(line),
                      "the list ends at a Ctrl-Z character on this line; what follows it is not "
                      "read");
  }
  ignored.reportRest(path, "more lines that are not item IDs ignored");
  fromWords.reportRest(path, "more lines whose ID is read from a word");
  moreIds.reportRest(path, "more lines of which only the first ID is read");
  return Status::OK();
}

}  // namespace

Status loadDeletionList(Env* env, const std::string& path, DeletionList* list, Reporter* reporter) {
  std::unique_ptr<ReadableFile> file;
  Status s = env->openReadable(path, &file);
  if (!s.ok()) return s;
  try {
    return readList(file.get(), path, list, reporter);
  } catch (const std::bad_alloc&) {
    return Status(Status::kOutOfMemory, path, "not enough memory to hold the list");
  }
}

}  // namespace statics_clean
