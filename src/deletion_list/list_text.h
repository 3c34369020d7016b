// ListText: the first stage of reading the list, the file's bytes decoded into lines of
// characters, by the rules that load_deletion_list.h states ("Decoding"). It reads in fixed memory
// however long the file or its lines are, and can read the file again from its start, which the
// reading does once it has learnt the list's layout.

#ifndef STATICS_CLEAN_DELETION_LIST_LIST_TEXT_H_
#define STATICS_CLEAN_DELETION_LIST_LIST_TEXT_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "util/env.h"
#include "util/status.h"
#include "util/text.h"

namespace statics_clean {

class ListText {
 public:
  // What next() gives at a line's end, and after it: a line end, which no line's characters hold.
  static constexpr char32_t kLineEnd = '\n';
  // What next() gives for a byte of 8-bit text that is no character of the list's code page:
  // kRawByte + the byte, above every character. The lexer takes it for a letter.
  static constexpr char32_t kRawByte = 0x110000;

  // REQUIRES: env and file outlive the ListText.
  ListText(Env* env, ReadableFile* file);

  // Reads the file again from its start. Fails only where the file cannot be read there.
  Status rewind();

  // Moves to the next line, past what is left of this one; false once the text has ended (at the
  // file's end, at a Ctrl-Z, or where the file could not be read on).
  bool nextLine() {
    // At once, what most lines are: the last one read to its end, and 8-bit text at this one.
    if (lineEnded_ && ctrlZLine_ == 0 && width_ == 1 && eightBitAhead()) {
      ++line_;
      lineEnded_ = nul_ = false;
      chars_ = 0;
      asciiLine_ = std::string::npos;
      return true;
    }
    return nextLineOther();
  }
  uint64_t lineNumber() const { return line_; }  // from 1
  // The line's next character, or kLineEnd.
  char32_t next() {
    // At once, what most lines hold: ASCII but control characters, not followed by a NUL (which
    // may begin UTF-16 text); or a code unit of UTF-16 that is not a surrogate.
    if (pending_ == 0 && !lineEnded_ && has(2)) {
      const unsigned char* p = &buffer_[pos_];
      if (width_ == 1 ? p[0] >= 0x20 && p[0] < 0x80 && p[1] != 0
                      : (p[high_] != 0 || p[1 - high_] >= 0x20) && (p[high_] & 0xF8) != 0xD8) {
        const char32_t c = width_ == 1 ? p[0] : static_cast<char32_t>(p[high_] << 8 | p[1 - high_]);
        pos_ += width_;
        keep(c);
        return c;
      }
    }
    return nextOther();
  }
  // At a line's start in 8-bit text: its bytes as they stand in the file, with at least
  // kAsciiLineMax + 2 of them or up to the file's end (*available), for a reader that reads a
  // line of printable ASCII straight from them (ListLexer::plainLine); else null.
  const unsigned char* lineBytes(size_t* available) {
    if (width_ != 1 || chars_ != 0 || pending_ != 0 || lineEnded_) return nullptr;
    if (!has(kAsciiLineMax + 2)) ready(kAsciiLineMax + 2);
    *available = end_ - pos_;
    return &buffer_[pos_];
  }
  // Takes the line of length bytes from lineBytes() on, printable ASCII and tabs alone, at most
  // kAsciiLineMax, and its line end, which follows them there. Its characters are those bytes.
  void takeAsciiLine(size_t length) {
    asciiLine_ = pos_;
    chars_ = length;
    pos_ += length;
    const bool cr = buffer_[pos_] == '\r';
    ++pos_;
    if (cr && pos_ < end_ && buffer_[pos_] == '\n') ++pos_;  // one line end, CR LF
    lineEnded_ = true;
  }
  static constexpr size_t kAsciiLineMax = 62;

  // Whether the line holds a NUL character. Reads what is left of it, so that quote() has it all.
  bool lineHoldsNul() {
    while (!lineEnded_) next();
    return nul_;
  }
  // The line as a warning quotes it, as far as it was read: its characters in UTF-8, a tab as
  // <tab>, a control or invisible formatting character as <U+XXXX>, a byte that is no character
  // as \xNN; up to 26 columns, then "...".
  std::string quote() const;

  // The line from which on 8-bit text goes on as UTF-16, as a program that writes UTF-16 appends
  // it; 0 while there is none.
  uint64_t utf16FromLine() const { return utf16From_; }
  // Whether the 8-bit text is read in Mac Roman, its lines ending in a CR alone.
  bool macText() const { return page_ == Page::kMac; }

  // True when the file could not be read to its end, nor to a Ctrl-Z; status() says why.
  bool failed() const { return !status_.ok() && ctrlZLine_ == 0 && !has(1); }
  const Status& status() const { return status_; }

 private:
  enum class Page { kMac, kSystem, kWindows1252 };

  void start();
  bool nextLineOther();
  char32_t nextOther();
  char32_t nextEightBit();
  bool beginsUtf16();
  bool textAfterCtrlZ();
  // What nearly every line begins with, told at once: two bytes, neither a NUL nor a mark's.
  bool eightBitAhead() const {
    return has(2) && buffer_[pos_] != 0 && buffer_[pos_ + 1] != 0 && buffer_[pos_] < 0xFE;
  }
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
  void keep(char32_t c) {  // a character of the line, the first ones kept for its quote
    if (chars_ < kQuoteCharsMax) quote_[chars_] = c;
    ++chars_;
  }

  static constexpr size_t kQuoteCharsMax = 64;
  static constexpr size_t kRunMax = 256;

  Env* env_;
  ReadableFile* file_;
  Status status_;  // of the last read
  bool atEnd_ = false;
  size_t width_ = 1;  // the bytes of a code unit: 2 in UTF-16,
  size_t high_ = 1;   // where its high byte is
  Page page_ = Page::kWindows1252;
  // What is read and not yet taken, from pos_ to end_; nothing else of it is read, and it is
  // left as it comes.
  std::unique_ptr<unsigned char[]> buffer_;
  size_t pos_ = 0, end_ = 0;
  uint64_t line_ = 0, ctrlZLine_ = 0, utf16From_ = 0;
  bool lineEnded_ = true, nul_ = false;
  std::u32string run_;  // the characters of a run of 8-bit text in the code page, not yet given
  size_t pending_ = 0;  // how many of them are left, at its end
  size_t chars_ = 0;    // the characters of the line so far
  // Where the line taken by takeAsciiLine() begins in the buffer, its characters its bytes
  // there; npos for a line whose first characters are in quote_.
  size_t asciiLine_ = std::string::npos;
  char32_t quote_[kQuoteCharsMax];
};

}  // namespace statics_clean

#endif  // STATICS_CLEAN_DELETION_LIST_LIST_TEXT_H_
