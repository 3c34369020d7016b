#include "deletion_list/list_text.h"

#include <cstdio>
#include <cstring>

namespace statics_clean {
namespace {

constexpr size_t kReadSize = 64 * 1024;
constexpr uint16_t kCtrlZ = 0x1A;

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

}  // namespace

ListText::ListText(ReadableFile* file) : file_(file), buffer_(kReadSize + 8) {}

bool ListText::nextLine() {
  while (!lineEnded_) next();
  if (ctrlZLine_ != 0 || !ready(1)) return false;
  ++line_;
  lineEnded_ = nul_ = false;
  columns_ = 0;
  return true;
}

bool ListText::lineHoldsNul() {
  while (!lineEnded_) next();
  return nul_;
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
  return c;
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

bool ListText::ready(size_t n) {
  while (!has(n) && !atEnd_) fill();
  return has(n);
}

// Reads on, after what is left untaken; a read that fails ends the file there (see failed()).
// The first read tells the encoding, by load_deletion_list.h.
void ListText::fill() {
  std::memmove(buffer_.data(), buffer_.data() + pos_, end_ - pos_);
  end_ -= pos_;
  pos_ = 0;
  size_t got = 0;
  status_ = file_->read(reinterpret_cast<char*>(buffer_.data() + end_), kReadSize, &got);
  if (!status_.ok()) got = 0;
  atEnd_ = got < kReadSize;
  end_ += got;
  if (started_) return;
  started_ = true;
  const unsigned char* p = buffer_.data();
  if (got >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) {
    pos_ = 3;
  } else if (got >= 2 && ((p[0] == 0xFF && p[1] == 0xFE) || (p[0] == 0xFE && p[1] == 0xFF))) {
    pos_ = width_ = 2;
    high_ = p[0] == 0xFE ? 0 : 1;
  } else if (isUnmarkedUtf16(p, got, atEnd_, 1) || isUnmarkedUtf16(p, got, atEnd_, 0)) {
    width_ = 2;
    high_ = isUnmarkedUtf16(p, got, atEnd_, 1) ? 1 : 0;
  }
}

uint64_t ListText::lineOfCtrlZBeforeText() {
  for (; ctrlZLine_ != 0 && ready(1); pos_ += width_) {
    const uint16_t u = unit(0);
    if (u != ' ' && u != '\t' && u != '\v' && u != '\f' && u != '\r' && u != '\n' && u != 0 &&
        u != kCtrlZ) {
      return ctrlZLine_;
    }
  }
  return 0;  // and a read that failed there cut nothing: the list ended at the Ctrl-Z
}

std::string ListText::quote() const {
  std::string shown;
  for (size_t i = 0; i < columns_ && i < kQuoteColumnsMax; ++i) {
    const uint16_t u = quote_[i];
    const char* format = u == '"' || u == '\\'      ? "\\%c"
                         : u >= 0x20 && u < 0x7F    ? "%c"
                         : u >= 0x80 && width_ == 2 ? "\\u%04X"
                                                    : "\\x%02X";
    char piece[8];
    std::snprintf(piece, sizeof piece, format, u);
    if (shown.size() + std::strlen(piece) > kQuoteColumnsMax) return shown + "...";
    shown += piece;
  }
  return columns_ > kQuoteColumnsMax ? shown + "..." : shown;
}

}  // namespace statics_clean
