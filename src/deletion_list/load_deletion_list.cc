#include "deletion_list/load_deletion_list.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace statics_clean {
namespace {

// The first step: the file's bytes decoded into lines of characters.

constexpr size_t kReadSize = 64 * 1024;
constexpr uint16_t kCtrlZ = 0x1A;
// A quote's width on the console, beyond which it is cut and "..." put after it; so that each
// warning fits a line of 120 columns. The characters kept for it: enough for the width, whatever
// they are.
constexpr size_t kQuoteColumnsMax = 26;
constexpr size_t kQuoteCharsMax = 64;
// How a byte that is no character is kept for a quote: above every character.
constexpr char32_t kRawByte = 0x110000;

// The blanks of a text file's bytes, as they stand after a Ctrl-Z.
bool isBlank(char32_t c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

// The blanks of a line: those, and the spaces people cannot see in an editor: the no-break space,
// the spaces of general punctuation and CJK text, the zero-width space and a byte-order mark.
bool isSpace(char32_t c) {
  return isBlank(c) || c == 0xA0 || (c >= 0x2000 && c <= 0x200B) || c == 0x202F || c == 0x205F ||
         c == 0x3000 || c == 0xFEFF;
}

// Whether the first n bytes of a file without a byte-order mark (wholeFile when they are all of
// it) are UTF-16 in the byte order whose high byte is at highAt, by the rule of
// load_deletion_list.h. Both orders cannot pass: a line end in one is a high byte CR or LF in
// the other, and an ASCII code unit in one is none in the other.
bool isUnmarkedUtf16(const unsigned char* p, size_t n, bool wholeFile, size_t highAt) {
  if (n < 2 || (wholeFile && n % 2 != 0)) return false;
  bool lineEnd = false, text = false, allAscii = true;
  for (size_t i = 0; i + 1 < n; i += 2) {
    const unsigned char high = p[i + highAt], low = p[i + 1 - highAt];
    if (high == '\n' || high == '\r') return false;  // an 8-bit line end split between two units
    const bool ascii = high == 0 && low != 0 && low < 0x80;
    allAscii = allAscii && ascii;
    lineEnd = lineEnd || (ascii && (low == '\n' || low == '\r'));
    text = text || (ascii && low != '\n' && low != '\r');
  }
  return text && (lineEnd || allAscii);
}

// A byte that is no part of well-formed UTF-8, as a character of Windows' "ANSI" code pages:
// their quotes, bullet, dashes, ellipsis, guillemets and no-break space, the same bytes in all of
// them, as those characters; any other byte as a letter (U+FFFD), which it is in some page.
char32_t ansiCharacter(uint16_t byte) {
  static constexpr char16_t kFrom80[32] = {
      0xFFFD, 0xFFFD, 0x201A, 0xFFFD, 0x201E, 0x2026, 0xFFFD, 0xFFFD,  // 0x80
      0xFFFD, 0xFFFD, 0xFFFD, 0x2039, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD,  // 0x88
      0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
      0xFFFD, 0xFFFD, 0xFFFD, 0x203A, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD,  // 0x98
  };
  if (byte < 0xA0) return kFrom80[byte - 0x80];
  return byte == 0xA0 || byte == 0xAB || byte == 0xBB ? byte : 0xFFFD;
}

// The characters of todelete.txt, a line at a time, decoded as load_deletion_list.h says, in
// fixed memory however long the file or its lines are.
class ListText {
 public:
  // What next() gives at a line's end, and after it: a line end, which no line's characters hold.
  static constexpr char32_t kLineEnd = '\n';

  // Makes the first read, which tells the encoding by load_deletion_list.h: a byte-order mark,
  // which is skipped, or else what the read holds. REQUIRES: file outlives the ListText.
  explicit ListText(ReadableFile* file);

  // Moves to the next line, past what is left of this one; false once the text has ended (at the
  // file's end, at a Ctrl-Z, or where the file could not be read on).
  bool nextLine();
  uint64_t lineNumber() const { return line_; }  // from 1
  // The line's next character, or kLineEnd.
  char32_t next() {
    // At once, what most lines hold: ASCII but control characters, or a code unit of UTF-16.
    const uint16_t u = lineEnded_ || !has(1) ? 0 : unit(0);
    if (u < 0x20 || (u >= 0x80 && width_ == 1)) return nextOther();
    take(1);
    keep(u);
    return u;
  }
  // Whether the line holds a NUL character. Reads what is left of it, so that quote() has it all.
  bool lineHoldsNul() {
    while (!lineEnded_) next();
    return nul_;
  }
  // The line as a warning quotes it (see load_deletion_list.h), as far as it was read; env
  // tells what its bytes of no known code page are.
  std::string quote(Env* env) const;

  // Once nextLine() has returned false: the line of the Ctrl-Z that ended the text, when more
  // than blanks, line ends, NULs and Ctrl-Z characters follow it; else 0. Reads on to tell.
  uint64_t lineOfCtrlZBeforeText();
  // True when the file could not be read to its end, nor to a Ctrl-Z; status() says why.
  bool failed() const { return !status_.ok() && ctrlZLine_ == 0 && !has(1); }
  const Status& status() const { return status_; }

 private:
  char32_t nextOther();
  size_t utf8Length();
  bool ready(size_t n) {  // whether n code units are there, read as needed
    while (!has(n) && !atEnd_) fill();
    return has(n);
  }
  void fill();
  bool has(size_t n) const { return end_ - pos_ >= n * width_; }
  uint16_t unit(size_t k) const {  // the code unit k units after the next one
    const unsigned char* p = &buffer_[pos_ + k * width_];
    return width_ == 1 ? p[0] : static_cast<uint16_t>(p[high_] << 8 | p[1 - high_]);
  }
  void take(size_t n) { pos_ += n * width_; }  // n units into the line
  void keep(char32_t c) {  // a character of the line, the first ones kept for its quote
    if (chars_ < kQuoteCharsMax) quote_[chars_] = c;
    ++chars_;
  }

  ReadableFile* file_;
  Status status_;                      // of the last read
  bool atEnd_ = false;                 // no read is left to make
  size_t width_ = 1;                   // the bytes of a code unit: 2 in UTF-16,
  size_t high_ = 1;                    // where its high byte is
  std::vector<unsigned char> buffer_;  // what is read and not yet taken: from pos_ to end_
  size_t pos_ = 0, end_ = 0;
  uint64_t line_ = 0, ctrlZLine_ = 0;
  bool lineEnded_ = true, nul_ = false;
  size_t chars_ = 0;  // the characters of the line so far
  char32_t quote_[kQuoteCharsMax];
};

ListText::ListText(ReadableFile* file) : file_(file), buffer_(kReadSize + 8) {
  fill();
  const unsigned char* p = buffer_.data();
  if (end_ >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) {
    pos_ = 3;
  } else if (end_ >= 2 && ((p[0] == 0xFF && p[1] == 0xFE) || (p[0] == 0xFE && p[1] == 0xFF))) {
    pos_ = width_ = 2;
    high_ = p[0] == 0xFE ? 0 : 1;
  } else if (isUnmarkedUtf16(p, end_, atEnd_, 1) || isUnmarkedUtf16(p, end_, atEnd_, 0)) {
    width_ = 2;
    high_ = isUnmarkedUtf16(p, end_, atEnd_, 1) ? 1 : 0;
  }
}

bool ListText::nextLine() {
  while (!lineEnded_) next();
  if (ctrlZLine_ != 0 || !ready(1)) return false;
  ++line_;
  lineEnded_ = nul_ = false;
  chars_ = 0;
  return true;
}

// next() for the rest: a line end, a control character, a byte beyond ASCII, a unit not yet read.
char32_t ListText::nextOther() {
  if (lineEnded_ || !ready(1)) {
    lineEnded_ = true;
    return kLineEnd;
  }
  const uint16_t u = unit(0);
  if (u == '\n' || u == '\r' || u == kCtrlZ) {
    lineEnded_ = true;
    pos_ += width_;
    if (u == kCtrlZ) ctrlZLine_ = line_;
    if (u == '\r' && ready(1) && unit(0) == '\n') pos_ += width_;  // one line end, CR LF
    return kLineEnd;
  }
  nul_ = nul_ || u == 0;
  const size_t length = u >= 0x80 && width_ == 1 ? utf8Length() : 1;  // 0: an ANSI byte
  char32_t c = length == 0 ? ansiCharacter(u) : length == 1 ? u : u & (0x7F >> length);
  for (size_t k = 1; k < length; ++k) c = c << 6 | (unit(k) & 0x3F);
  take(length == 0 ? 1 : length);
  keep(length == 0 && c == 0xFFFD ? kRawByte + u : c);  // a byte of an unknown code page
  return c;
}

// Characters an editor shows as nothing, or as a box: controls and the invisible formatting ones.
bool isInvisible(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0xAD || (c >= 0x200B && c <= 0x200F) ||
         (c >= 0x2028 && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F) || c == 0xFEFF ||
         (c >= 0xFFF0 && c <= 0xFFFB);
}

// The columns a character takes on a console: 2 for the wide ones of East Asian scripts, 0 for
// a combining accent, else 1.
size_t columnsOf(char32_t c) {
  if (c >= 0x300 && c <= 0x36F) return 0;
  const bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF && c != 0x303F) ||
                    (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
                    (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
                    (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1F64F) ||
                    (c >= 0x1F900 && c <= 0x1F9FF) || (c >= 0x20000 && c <= 0x3FFFD);
  return wide ? 2 : 1;
}

void appendUtf8(char32_t c, std::string* out) {
  if (c < 0x80) {
    *out += static_cast<char>(c);
  } else if (c < 0x800) {
    *out += static_cast<char>(0xC0 | c >> 6);
    *out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    *out += static_cast<char>(0xE0 | c >> 12);
    *out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    *out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    *out += static_cast<char>(0xF0 | c >> 18);
    *out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    *out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    *out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The characters of UTF-8 text that is well-formed, as Env::ansiText gives it.
std::u32string utf8Characters(const std::string& text) {
  std::u32string chars;
  for (size_t i = 0; i < text.size();) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t k = 1; k < length && i + k < text.size(); ++k) {
      c = c << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    }
    chars += c;
    i += length;
  }
  return chars;
}

std::string ListText::quote(Env* env) const {
  std::string shown;
  size_t columns = 0;
  // Adds what a character or byte shows as, unless that passes the width: then "...", and false.
  auto add = [&](const std::string& piece, size_t width) {
    if (columns + width > kQuoteColumnsMax) {
      shown += "...";
      return false;
    }
    shown += piece;
    columns += width;
    return true;
  };
  auto code = [](const char* format, unsigned value) {
    char text[16];
    std::snprintf(text, sizeof text, format, value);
    return std::string(text);
  };
  auto addCharacter = [&](char32_t c) {
    if (c == '\t') return add("<tab>", 5);
    if (isInvisible(c) || (c >= 0xD800 && c <= 0xDFFF)) return add(code("<U+%04X>", c), 8);
    std::string piece;
    appendUtf8(c, &piece);
    return add(piece, columnsOf(c));
  };
  const size_t kept = std::min(chars_, kQuoteCharsMax);
  for (size_t i = 0; i < kept; ++i) {
    char32_t c = quote_[i];
    if (c >= kRawByte) {
      // A run of bytes that are no character the code pages share: the characters they are in
      // the system's "ANSI" code page, one a byte, or a pair; a byte that is none there, \xNN.
      std::string bytes;
      for (; i < kept && quote_[i] >= kRawByte; ++i) {
        bytes += static_cast<char>(quote_[i] - kRawByte);
      }
      --i;  // the run's last byte
      const std::u32string chars = utf8Characters(env->ansiText(bytes));
      const bool byteEach = chars.size() == bytes.size();
      bool text = true;
      for (const char32_t a : chars) text = text && a != 0xFFFD && !isInvisible(a);
      for (size_t k = 0; k < (text ? chars.size() : bytes.size()); ++k) {
        const bool shownAsText = text || (byteEach && chars[k] != 0xFFFD && !isInvisible(chars[k]));
        const std::string byteCode = code("\\x%02X", static_cast<unsigned char>(bytes[k]));
        if (!(shownAsText ? addCharacter(chars[k]) : add(byteCode, 4))) return shown;
      }
      continue;
    }
    // A UTF-16 surrogate pair is one character.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < kept && quote_[i + 1] >= 0xDC00 &&
        quote_[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (quote_[++i] - 0xDC00);
    }
    if (!addCharacter(c)) return shown;
  }
  return chars_ > kept ? shown + "..." : shown;
}

uint64_t ListText::lineOfCtrlZBeforeText() {
  for (; ctrlZLine_ != 0 && ready(1); pos_ += width_) {
    const uint16_t u = unit(0);
    if (!isBlank(u) && u != '\r' && u != '\n' && u != 0 && u != kCtrlZ) return ctrlZLine_;
  }
  return 0;  // and a read that failed there cut nothing: the list ended at the Ctrl-Z
}

// The length of the well-formed UTF-8 sequence at the next unit, or 0 when none is there: no
// overlong form, no surrogate, nothing above U+10FFFF, nothing cut short.
size_t ListText::utf8Length() {
  const uint16_t lead = unit(0);
  if (lead < 0xC2 || lead > 0xF4) return 0;
  const size_t length = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  if (!ready(length)) return 0;
  const uint16_t low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;  // of the second byte
  const uint16_t high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
  for (size_t k = 1; k < length; ++k) {
    if (unit(k) < (k == 1 ? low : 0x80) || unit(k) > (k == 1 ? high : 0xBF)) return 0;
  }
  return length;
}

// Reads on, after what is left untaken; a read that fails ends the file there (see failed()).
void ListText::fill() {
  std::memmove(buffer_.data(), buffer_.data() + pos_, end_ - pos_);
  end_ -= pos_;
  pos_ = 0;
  size_t got = 0;
  status_ = file_->read(reinterpret_cast<char*>(buffer_.data() + end_), kReadSize, &got);
  if (!status_.ok()) got = 0;
  atEnd_ = got < kReadSize;
  end_ += got;
}

// The second step: what each line yields, and the warnings.

// What a line yields: nothing (a blank line, a comment), a warning that it is ignored, or an ID,
// with or without a warning of what else the line holds, by the rules of load_deletion_list.h.
enum class Yield {
  kNothing,
  kIgnored,
  kId,
  kIdFromWord,
  kLongId,
  kBesideHex,
  kRange,
  kIdAndMore,
};
struct LineReading {
  Yield yield;
  uint16_t id = 0;
  int32_t decimalReading = DeletionList::kNoDecimalReading;
  uint16_t besideHex = 0;  // kBesideHex: the hexadecimal form of the ID's decimal value
};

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
  int digits = 0;             // none when there is no number ("0x" alone has none)
  uint32_t value = 0;         // 0x10000 for any value above FFFF
  uint32_t decimalValue = 0;  // the digits' value as a decimal number, 0x10000 when above FFFF
  bool prefixed = false;      // written with "0x"
  bool decimal = false;       // written with a decimal digit (the 0 of "0x" counts)
  bool lower = false;         // with a letter in lower case
  bool upper = false;         // with a letter in upper case
};

Number readNumber(ListText* line, char32_t* c) {
  Number n;
  if (*c == '0') {
    n.digits = 1;
    n.decimal = true;
    *c = line->next();
    if (*c == 'x' || *c == 'X') {
      n.digits = 0;
      n.prefixed = true;
      *c = line->next();
    }
  }
  // The values stop growing once past FFFF, and are clamped at the end.
  for (int digit; (digit = hexValue(*c)) >= 0; *c = line->next()) {
    ++n.digits;
    const uint32_t d = static_cast<uint32_t>(digit);
    if (n.value <= 0xFFFF) n.value = n.value * 16 + d;
    if (n.decimalValue <= 0xFFFF) n.decimalValue = n.decimalValue * 10 + d;
    n.decimal |= digit < 10;
    n.lower |= *c >= 'a';
    n.upper |= digit >= 10 && *c <= 'F';
  }
  n.value = std::min<uint32_t>(n.value, 0x10000);
  n.decimalValue = std::min<uint32_t>(n.decimalValue, 0x10000);
  return n;
}

// A sign that joins the two ends of a range: hyphen, tilde, the dashes, minus sign and wave dash,
// and the ellipsis (".." is told apart where it is read).
bool isRangeSign(char32_t c) {
  return c == '-' || c == '~' || (c >= 0x2010 && c <= 0x2015) || c == 0x2026 || c == 0x2212 ||
         c == 0x301C || c == 0xFF0D || c == 0xFF5E;
}

// What the line's characters yield, by the rules of load_deletion_list.h, a NUL aside. It may
// leave the line before its end.
LineReading readCharacters(ListText* line) {
  char32_t c = line->next();
  while (isSpace(c)) c = line->next();
  if (c == ListText::kLineEnd || c == '#' || c == ';') return {Yield::kNothing};
  if (c == '/') return {line->next() == '/' ? Yield::kNothing : Yield::kIgnored};
  if (c == '+') c = line->next();
  const Number id = readNumber(line, &c);
  if (id.digits == 0 || id.value > 0xFFFF) return {Yield::kIgnored};

  LineReading reading{Yield::kId, static_cast<uint16_t>(id.value)};
  const bool suffixed = id.decimal && (c == 'h' || c == 'H');
  if (suffixed) c = line->next();
  if (!id.prefixed && !suffixed && !id.lower && !id.upper && id.decimalValue <= 0xFFFF) {
    reading.decimalReading = static_cast<int32_t>(id.decimalValue);
  }
  if (isWordChar(c) || (!id.decimal && id.lower && id.upper)) {
    reading.yield = Yield::kIdFromWord;
    return reading;
  }
  if (id.digits > 4) {
    reading.yield = Yield::kLongId;
    return reading;
  }
  // What follows: breaks, and words between them. Up to a note (after "#" or "//"), a word that
  // is a number is one more ID, the end of a range when only blanks and a range's sign or "to"
  // stand between it and the ID. Anywhere, a number that is the ID's value written the other way
  // (decimal and hexadecimal) is told: the ID's decimal reading is warned of, the ID's decimal
  // form is a note.
  const bool decimalDiffers = reading.decimalReading >= 0 && id.decimalValue != id.value;
  bool inNote = false, firstGap = true, joined = false;
  while (c != ListText::kLineEnd) {
    if (!isWordChar(c)) {
      const char32_t before = c;
      c = line->next();
      inNote = inNote || before == '#' || (before == '/' && c == '/');
      joined = joined || isRangeSign(before) || (before == '.' && c == '.');
      continue;
    }
    if (firstGap && !inNote && (c == 't' || c == 'T')) {  // "to", or a word of its own
      c = line->next();
      if (c == 'o' || c == 'O') {
        c = line->next();
        if (!isWordChar(c)) {
          joined = true;
          continue;
        }
      }
      while (isWordChar(c)) c = line->next();
      firstGap = false;
      continue;
    }
    const Number word = readNumber(line, &c);
    const bool wordSuffixed = word.digits > 0 && (c == 'h' || c == 'H');
    if (wordSuffixed) c = line->next();
    const bool number = word.digits > 0 && word.decimal && !isWordChar(c);
    while (isWordChar(c)) c = line->next();  // the rest of a word that is no number
    if (number && decimalDiffers && word.value == id.decimalValue) {
      reading.yield = Yield::kBesideHex;
      reading.besideHex = static_cast<uint16_t>(word.value);
      reading.decimalReading = DeletionList::kNoDecimalReading;  // told here, once
      return reading;
    }
    if (number && !word.prefixed && !wordSuffixed && !word.lower && !word.upper &&
        word.decimalValue != word.value && word.decimalValue == id.value) {
      reading.decimalReading = DeletionList::kNoDecimalReading;  // the line says it is hexadecimal
      firstGap = false;
      continue;
    }
    if (number && !inNote && reading.yield == Yield::kId) {
      reading.yield = firstGap && joined ? Yield::kRange : Yield::kIdAndMore;
      if (!decimalDiffers) return reading;
    }
    firstGap = false;
  }
  return reading;
}

// What the line yields; a line that holds a NUL is no ID's text.
LineReading readLine(ListText* line) {
  const LineReading reading = readCharacters(line);
  return line->lineHoldsNul() ? LineReading{Yield::kIgnored} : reading;
}

// An item ID as a user writes it in the list: four hexadecimal digits, "0CCA".
std::string writtenId(uint16_t itemId) { return itemText(itemId).substr(2); }

// The warning of a line that yields what line says, which quote shows.
std::string warningOf(const LineReading& line, const std::string& quote) {
  const std::string quoted = "\"" + quote + "\"";
  const std::string id = itemText(line.id);
  switch (line.yield) {
    case Yield::kIgnored: return quoted + " is not an item ID (0 to FFFF); line ignored";
    case Yield::kIdFromWord:
      return id + " is read from the word " + quoted + "; put \"#\" before a note";
    case Yield::kLongId: return id + " is read from " + quoted + "; an ID has at most 4 digits";
    case Yield::kBesideHex:
      return "\"" + std::to_string(line.besideHex) + "\" is read as " + id +
             "; if it is the decimal of " + itemText(line.besideHex) + " beside it, put " +
             writtenId(line.besideHex) + " first";
    case Yield::kRange:
      return "a range is not read; only " + id + " is deleted: put every ID of it on its own line";
    case Yield::kIdAndMore:
      return "only " + id + " of " + quoted + " is read: put one ID on each line";
    default: return "";
  }
}

Status readList(Env* env, ReadableFile* file, const std::string& path, DeletionList* list,
                Reporter* reporter) {
  ListText text(file);
  CappedWarnings ignored(reporter), fromWords(reporter), longIds(reporter), besideHex(reporter),
      ranges(reporter), moreIds(reporter);
  while (text.nextLine()) {
    const LineReading line = readLine(&text);
    if (text.failed()) return text.status();  // and the line may be cut short
    const uint64_t number = text.lineNumber();
    if (line.yield != Yield::kNothing && line.yield != Yield::kIgnored) {
      list->append(line.id, number, line.decimalReading);
    }
    CappedWarnings* const kind = line.yield == Yield::kIgnored      ? &ignored
                                 : line.yield == Yield::kIdFromWord ? &fromWords
                                 : line.yield == Yield::kLongId     ? &longIds
                                 : line.yield == Yield::kBesideHex  ? &besideHex
                                 : line.yield == Yield::kRange      ? &ranges
                                 : line.yield == Yield::kIdAndMore  ? &moreIds
                                                                    : nullptr;
    if (kind == nullptr) continue;
    list->warnedOf(number);
    if (kind->next()) reporter->warning(atLine(path, number), warningOf(line, text.quote(env)));
  }
  if (text.failed()) return text.status();
  if (const uint64_t line = text.lineOfCtrlZBeforeText()) {
    list->warnedOf(line);
    reporter->warning(
        atLine(path, line),
        "the list ends at a Ctrl-Z character on this line; what follows it is not read");
  }
  ignored.reportRest(path, "more lines that are not item IDs ignored");
  fromWords.reportRest(path, "more lines whose ID is read from a word");
  longIds.reportRest(path, "more lines whose ID has more than 4 digits");
  besideHex.reportRest(path, "more lines with a decimal ID beside its hexadecimal form");
  ranges.reportRest(path, "more ranges of which only the first ID is deleted");
  moreIds.reportRest(path, "more lines of which only the first ID is read");
  return Status::OK();
}

}  // namespace

Status loadDeletionList(Env* env, const std::string& path, DeletionList* list, Reporter* reporter) {
  std::unique_ptr<ReadableFile> file;
  // Its editor may have it open for writing, as the user looks at it beside the run.
  Status s = env->openReadable(path, Writers::kAllowed, &file);
  if (!s.ok()) return s;
  try {
    return readList(env, file.get(), path, list, reporter);
  } catch (const std::bad_alloc&) {
    return Status(Status::kOutOfMemory, path, "not enough memory to hold the list");
  }
}

}  // namespace statics_clean
