#include "deletion_list/list_text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace statics_clean {
namespace {

constexpr size_t kReadSize = 64 * 1024;
// The most bytes past the next one read ahead (ready()): the buffer holds a read and these.
constexpr size_t kAheadMax = 128;
static_assert(ListText::kAsciiLineMax + 2 <= kAheadMax);  // a plain line and its line end
constexpr uint16_t kCtrlZ = 0x1A;
// A quote's width on the console, beyond which it is cut and "..." put after it, so that each
// warning fits a line of 120 columns.
constexpr size_t kQuoteColumnsMax = 26;

// The blanks of a text file's bytes, as they stand after a Ctrl-Z.
bool isBlank(uint16_t c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

// Whether the first n bytes of a file without a byte-order mark (wholeFile when they are all of
// it) are UTF-16 in the byte order whose high byte is at highAt: no code unit whose high byte is
// a CR or LF, one that is an ASCII character other than NUL, CR and LF, and one that is a CR or
// LF (or only ASCII characters). Both orders cannot pass: a line end in one is a high byte CR or
// LF in the other, and an ASCII code unit in one is none in the other.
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

bool isAsciiText(unsigned char b) { return b != 0 && b < 0x80; }

}  // namespace

ListText::ListText(Env* env, ReadableFile* file)
    : env_(env), file_(file), buffer_(new unsigned char[kReadSize + kAheadMax]) {
  start();
}

Status ListText::rewind() {
  status_ = file_->seek(0);
  if (!status_.ok()) return status_;
  atEnd_ = false;
  width_ = 1;
  high_ = 1;
  pos_ = end_ = 0;
  line_ = ctrlZLine_ = utf16From_ = 0;
  lineEnded_ = true;
  nul_ = false;
  pending_ = chars_ = 0;
  start();
  return status_;
}

// The first read tells the encoding: a byte-order mark, which is skipped, or else what the read
// holds; and for 8-bit text, its code page.
void ListText::start() {
  fill();
  const unsigned char* p = buffer_.get();
  if (end_ >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) {
    pos_ = 3;
  } else if (end_ >= 2 && ((p[0] == 0xFF && p[1] == 0xFE) || (p[0] == 0xFE && p[1] == 0xFF))) {
    pos_ = width_ = 2;
    high_ = p[0] == 0xFE ? 0 : 1;
  } else if (isUnmarkedUtf16(p, end_, atEnd_, 1) || isUnmarkedUtf16(p, end_, atEnd_, 0)) {
    width_ = 2;
    high_ = isUnmarkedUtf16(p, end_, atEnd_, 1) ? 1 : 0;
  }
  // Lines that end in a CR alone, and never in an LF: an old Mac's text, in its own code page.
  const unsigned char* head = p + pos_;
  const size_t n = end_ - pos_;
  const bool mac = width_ == 1 && std::memchr(head, '\r', n) != nullptr &&
                   std::memchr(head, '\n', n) == nullptr;
  std::u32string probe;
  page_ = mac ? Page::kMac : env_->decodeAnsi("A", &probe) ? Page::kSystem : Page::kWindows1252;
}

// nextLine() for the rest: a line not read to its end, UTF-16 text, a line that may begin
// UTF-16 text, the text's end.
bool ListText::nextLineOther() {
  while (!lineEnded_) next();
  if (ctrlZLine_ != 0 || !ready(1)) return false;
  ++line_;
  lineEnded_ = nul_ = false;
  chars_ = 0;
  asciiLine_ = std::string::npos;
  if (width_ == 1 && !eightBitAhead() && beginsUtf16()) utf16From_ = line_;
  return ready(1);
}

// At the next byte of 8-bit text: whether UTF-16 text begins there, as a program that writes
// UTF-16 appends it: with its byte-order mark, or two ASCII characters with a NUL as their high
// byte. Goes on in UTF-16 if so.
bool ListText::beginsUtf16() {
  if (eightBitAhead() || !ready(6)) return false;
  const unsigned char* p = &buffer_[pos_];
  size_t skip = 0;
  if ((p[0] == 0xFF && p[1] == 0xFE) || (p[0] == 0xFE && p[1] == 0xFF)) skip = 2;
  const unsigned char* q = p + skip;
  const bool little = isAsciiText(q[0]) && q[1] == 0 && isAsciiText(q[2]) && q[3] == 0;
  const bool big = q[0] == 0 && isAsciiText(q[1]) && q[2] == 0 && isAsciiText(q[3]);
  if (skip != 0 ? !(p[0] == 0xFF ? little : big) : !(little || big)) return false;
  pos_ += skip;
  width_ = 2;
  high_ = little ? 1 : 0;
  return true;
}

// next() for the rest: a line end, a control character, a byte beyond ASCII, a surrogate, a unit
// not yet read.
char32_t ListText::nextOther() {
  if (pending_ != 0) {
    const char32_t c = run_[run_.size() - pending_--];
    keep(c);
    return c;
  }
  if (lineEnded_ || !ready(1)) {
    lineEnded_ = true;
    return kLineEnd;
  }
  if (width_ == 1) {
    // UTF-16 text appended after the 8-bit text, and no line end before it: a line of its own.
    if ((unit(0) < 0x80 || unit(0) >= 0xFE) && has(2) && beginsUtf16()) {
      utf16From_ = chars_ == 0 ? line_ : line_ + 1;
      if (chars_ != 0) {
        lineEnded_ = true;
        return kLineEnd;
      }
      return next();
    }
  }
  const uint16_t u = unit(0);
  if (u == kCtrlZ && textAfterCtrlZ()) {
    // Two files joined by a copy that ended the first with a Ctrl-Z: the end of a line, with the
    // line end after it; at a line's start, nothing.
    pos_ += width_;
    if (chars_ == 0) return next();
    if (ready(1) && (unit(0) == '\n' || unit(0) == '\r')) {
      const bool cr = unit(0) == '\r';
      pos_ += width_;
      if (cr && ready(1) && unit(0) == '\n') pos_ += width_;
    }
    lineEnded_ = true;
    return kLineEnd;
  }
  if (u == '\n' || u == '\r' || u == kCtrlZ) {
    lineEnded_ = true;
    pos_ += width_;
    if (u == kCtrlZ) ctrlZLine_ = line_;
    if (u == '\r' && ready(1) && unit(0) == '\n') pos_ += width_;  // one line end, CR LF
    return kLineEnd;
  }
  nul_ = nul_ || u == 0;
  if (width_ == 1 && u >= 0x80) return nextEightBit();
  char32_t c = u;
  pos_ += width_;
  if (width_ == 2 && u >= 0xD800 && u <= 0xDBFF && ready(1) && unit(0) >= 0xDC00 &&
      unit(0) <= 0xDFFF) {
    c = 0x10000 + ((u - 0xD800) << 10) + (unit(0) - 0xDC00);  // a surrogate pair
    pos_ += width_;
  }
  keep(c);
  return c;
}

// A byte beyond ASCII in 8-bit text: a well-formed UTF-8 sequence is its character; else the run
// of bytes up to a blank, a control character or the line's end is in the list's code page.
char32_t ListText::nextEightBit() {
  ready(4);
  char32_t c = 0;
  const size_t length = utf8Sequence(&buffer_[pos_], end_ - pos_, &c);
  if (length != 0) {
    pos_ += length;
    keep(c);
    return c;
  }
  std::string bytes;
  while (bytes.size() < kRunMax && ready(1) && buffer_[pos_] > 0x20) {
    bytes += static_cast<char>(buffer_[pos_++]);
  }
  run_.clear();
  const bool system = page_ == Page::kSystem && env_->decodeAnsi(bytes, &run_);
  if (!system) {
    for (const char b : bytes) {
      run_ += codePageCharacter(page_ == Page::kMac ? CodePage::kMacRoman : CodePage::kWindows1252,
                                static_cast<unsigned char>(b));
    }
  }
  // A byte that is no character: as itself, which a quote shows by its value. Where the page
  // reads pairs of bytes as one character, every byte of a run that holds one.
  // Windows gives the control character of the same code for a byte its page has no character
  // for (0x81 in Windows-1252), which is none either.
  auto noCharacter = [](char32_t r) { return r == kNoCharacter || (r >= 0x80 && r <= 0x9F); };
  const bool byteEach = run_.size() == bytes.size();
  bool none = false;
  for (const char32_t r : run_) none = none || noCharacter(r);
  if (none && !byteEach) run_.clear();
  for (size_t i = 0; none && i < bytes.size(); ++i) {
    const char32_t raw = kRawByte + static_cast<unsigned char>(bytes[i]);
    if (!byteEach) {
      run_ += raw;
    } else if (noCharacter(run_[i])) {
      run_[i] = raw;
    }
  }
  pending_ = run_.size();
  return next();
}

std::string ListText::quote() const {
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
  const size_t kept = std::min(chars_, kQuoteCharsMax);
  for (size_t i = 0; i < kept; ++i) {
    const char32_t c = asciiLine_ != std::string::npos ? buffer_[asciiLine_ + i] : quote_[i];
    bool fits;
    if (c >= kRawByte) {
      fits = add(code("\\x%02X", static_cast<unsigned>(c - kRawByte)), 4);
    } else if (c == '\t') {
      fits = add("<tab>", 5);
    } else if (isInvisible(c)) {
      fits = add(code("<U+%04X>", static_cast<unsigned>(c)), 8);
    } else {
      std::string piece;
      appendUtf8(c, &piece);
      fits = add(piece, columnsOf(c));
    }
    if (!fits) return shown;
  }
  return chars_ > kept ? shown + "..." : shown;
}

// At a Ctrl-Z: whether more than blanks, line ends, NULs and Ctrl-Zs follow it, as far as a read
// ahead shows; and where the file goes on past that, it may.
bool ListText::textAfterCtrlZ() {
  ready(kAheadMax / 2);
  size_t k = 1;
  for (; has(k + 1); ++k) {
    const uint16_t u = unit(k);
    if (!isBlank(u) && u != '\r' && u != '\n' && u != 0 && u != kCtrlZ) return true;
  }
  return !atEnd_;
}

// Reads on, after what is left untaken; a read that fails ends the file there (see failed()).
void ListText::fill() {
  std::memmove(buffer_.get(), buffer_.get() + pos_, end_ - pos_);
  end_ -= pos_;
  pos_ = 0;
  size_t got = 0;
  status_ = file_->read(reinterpret_cast<char*>(buffer_.get() + end_), kReadSize, &got);
  if (!status_.ok()) got = 0;
  atEnd_ = got < kReadSize;
  end_ += got;
}

}  // namespace statics_clean
