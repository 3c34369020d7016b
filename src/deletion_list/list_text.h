// ListText: the characters of todelete.txt, a line at a time, decoded from the file's bytes as
// load_deletion_list.h says, in fixed memory however long the file or its lines are.

#ifndef STATICS_CLEAN_DELETION_LIST_LIST_TEXT_H_
#define STATICS_CLEAN_DELETION_LIST_LIST_TEXT_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "util/env.h"
#include "util/status.h"

namespace statics_clean {

class ListText {
 public:
  // What next() gives at a line's end, and after it: a line end, which no line's characters hold.
  static constexpr char32_t kLineEnd = '\n';
  static constexpr size_t kQuoteColumnsMax = 40;

  explicit ListText(ReadableFile* file);  // REQUIRES: file outlives the ListText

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
    return u;
  }
  // Whether the line holds a NUL character. Reads what is left of it, so that quote() has it all.
  bool lineHoldsNul();
  // The line as a warning quotes it (see load_deletion_list.h), as far as it was read.
  std::string quote() const;

  // Once nextLine() has returned false: the line of the Ctrl-Z that ended the text, when more
  // than blanks, line ends, NULs and Ctrl-Z characters follow it; else 0. Reads on to tell.
  uint64_t lineOfCtrlZBeforeText();
  // True when the file could not be read to its end, nor to a Ctrl-Z; status() says why.
  bool failed() const { return !status_.ok() && ctrlZLine_ == 0 && !has(1); }
  const Status& status() const { return status_; }

 private:
  char32_t nextOther();
  size_t utf8Length();
  bool ready(size_t n);  // whether n code units are there, read as needed
  void fill();
  bool has(size_t n) const { return end_ - pos_ >= n * width_; }
  uint16_t unit(size_t k) const {  // the code unit k units after the next one
    const unsigned char* p = &buffer_[pos_ + k * width_];
    return width_ == 1 ? p[0] : static_cast<uint16_t>(p[high_] << 8 | p[1 - high_]);
  }
  void take(size_t n) {  // n units into the line, the first ones kept for its quote
    for (size_t k = 0; k < n && columns_ + k < kQuoteColumnsMax; ++k)
      quote_[columns_ + k] = unit(k);
    pos_ += n * width_;
    columns_ += n;
  }

  ReadableFile* file_;
  Status status_;                         // of the last read
  bool started_ = false, atEnd_ = false;  // a read was made; no read is left to make
  size_t width_ = 1;                      // the bytes of a code unit: 2 in UTF-16,
  size_t high_ = 1;                       // where its high byte is
  std::vector<unsigned char> buffer_;     // what is read and not yet taken: from pos_ to end_
  size_t pos_ = 0, end_ = 0;
  uint64_t line_ = 0, ctrlZLine_ = 0;
  bool lineEnded_ = true, nul_ = false;
  size_t columns_ = 0;  // the code units of the line so far
  uint16_t quote_[kQuoteColumnsMax];
};

}  // namespace statics_clean

#endif  // STATICS_CLEAN_DELETION_LIST_LIST_TEXT_H_
