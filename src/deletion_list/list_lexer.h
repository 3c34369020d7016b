// ListLexer: the second stage of reading the list, a line's characters into tokens, by the rules
// that load_deletion_list.h states ("Tokens"). It looks a few characters ahead and keeps nothing
// else of a line, but whether a block comment ("/* ... */") is still open at its end, so that a
// line of any length is read in fixed memory.

#ifndef STATICS_CLEAN_DELETION_LIST_LIST_LEXER_H_
#define STATICS_CLEAN_DELETION_LIST_LIST_LEXER_H_

#include <cstddef>
#include <cstdint>

#include "deletion_list/list_text.h"
#include "util/text.h"

namespace statics_clean {

// How a number is written: "0CCA", "0x0CCA" or "0X0CCA", "0CCAh" or "0CCAH", "&H0CCA", "$0CCA".
enum class Notation : uint8_t { kPlain, kPrefix, kSuffix, kAmpersand, kDollar };
constexpr int kNotations = 5;

// A number: hexadecimal digits, with their notation.
struct Number {
  uint32_t value = 0;         // 0x10000 for any value above FFFF
  uint32_t decimalValue = 0;  // the digits' value as a decimal number, 0x10000 above FFFF
  uint32_t digits = 0;        // all of them, leading zeros too
  Notation notation = Notation::kPlain;
  bool decimalDigit = false;  // holds one of 0 to 9 (the 0 of "0x" counts)
  bool lower = false;         // a letter in lower case
  bool upper = false;         // a letter in upper case
  // Decimal digits alone, with no notation: a number that may be meant as decimal.
  bool digitsAlone() const {
    return notation == Notation::kPlain && !lower && !upper && decimalValue <= 0xFFFF;
  }
  // Letters A to F alone, with no notation and no digit: as a word of English is written.
  bool lettersAlone() const { return !decimalDigit && notation == Notation::kPlain; }
};

// What the reading asks of a word.
struct Word {
  uint32_t key = 0;      // its letters in lower case, digits left out, hashed: "Item1" as "item"
  bool range = false;    // "to", "thru" or "through": joins the two ends of a range
  bool id = false;       // "ID", "Id" or "id", or a name that ends so: "ItemID", "item_id"; "graphic"
  bool decimal = false;  // "decimal" ("dec", letters A to F alone, is a number)
  bool rem = false;      // "REM", which begins a comment in a batch file or a Basic program
  bool letterFirst = false;  // begins with a letter of ASCII: "define", not "1t"
  // A number of at most 4 digits but for a letter O, l or I where a digit is meant ("0x0DO4",
  // "0CCl"): that letter, as shown ('O', 'l', 'I'), and the number meant; else 0.
  char letterForDigit = 0;
  uint32_t meant = 0;
  Notation meantNotation = Notation::kPlain;
};

enum class Token : uint8_t {
  kEnd,         // the line's end
  kBlank,       // blanks, one token for a run of them
  kNumber,      // number
  kWord,        // letters and digits that are no number: word
  kSeparator,   // sign: a tab, ",", ";" or "|" (a run of "|" is one)
  kNoteMark,    // sign: "#", "/" for "//"
  kRangeSign,   // sign: a dash ("-" for them all), "~", "." for "..", or kDoubleDash for "--"
  kWrapper,     // quotes, brackets, braces, a bullet, a checklist's box (kBox, kTicked)
  kScientific,  // a number written as a spreadsheet writes a large one: "0.00E+00", "1.2E+03"
  kFraction,    // digits with a decimal point: "1.5"
  kJoined,      // decimal numbers joined into one value: a date, a time, a version, an address
  kComment,     // a block comment, as far as it goes on this line: mark, closed
  kOther,       // sign: any other punctuation or sign; kArrow for "->", "=>" and their kind
};

struct Lexeme {
  Token kind = Token::kEnd;
  char32_t sign = 0;
  bool closed = false;       // of a block comment: it ends on this line
  const char* mark = "";     // of a block comment: what began it, "/*"
  bool struck = false;       // ... of text struck out: "~~", "<s>", "<del>", "<strike>"
  Number number;
  Word word;
};

class ListLexer {
 public:
  static constexpr char32_t kDoubleDash = 0x2D2D;
  static constexpr char32_t kArrow = 0x2192;
  // A checklist's box, not ticked ("[ ]", U+2610) and ticked ("[x]", U+2611 and U+2612).
  static constexpr char32_t kBox = 0x2610;
  static constexpr char32_t kTicked = 0x2611;

  // REQUIRES: text outlives the lexer.
  explicit ListLexer(ListText* text) : text_(text) {}

  // Starts on the line text is at (after ListText::nextLine()).
  void startLine() {
    head_ = count_ = 0;
    if (open_ != nullptr && open_->struck) open_ = nullptr;  // text is struck out within a line
    lineComment_ = quotedCell_ = solid_ = false;
    fieldStart_ = true;
  }
  // Starts again at the text's start: no block comment open. Where braces are comments (a list
  // written with "$", as Pascal's), "{" begins one and "}" ends it.
  void reset(bool braceComments = false) {
    open_ = nullptr;
    braceComments_ = braceComments;
  }
  Lexeme next() {
    Lexeme l = token();
    if (l.kind != Token::kBlank) {
      solid_ = true;
      fieldStart_ = l.kind == Token::kSeparator;
    }
    return l;
  }
  // A plain line, read straight from its bytes (ListText::asciiLine): blanks and tabs, one
  // number with a decimal digit ("0x" and hexadecimal digits, or hexadecimal digits; 8 digits at
  // most), blanks.
  // Takes the line and sets *n to its number, as next() gives it; false, and nothing taken, for
  // any other line.
  bool plainLine(Number* n);
  // The line where a block comment began that is still open, and its mark; 0 for none.
  uint64_t openCommentLine() const { return open_ == nullptr || open_->struck ? 0 : openLine_; }
  const char* openCommentMark() const;

  // A block comment's marks, as the languages lists are kept in write them.
  struct BlockComment {
    const char* open;
    const char* close;
    bool struck;  // text struck out ("~~", "<del>"), withdrawn by its writer
  };

 private:
  // The character k ahead, k < kAhead; kLineEnd past the line.
  char32_t peek(size_t k) {
    if (head_ + k >= count_) fill();
    return window_[head_ + k];
  }
  // The same for k < kFar, which may pass what the window holds of a line that ended.
  char32_t peekFar(size_t k) {
    if (head_ + k >= count_) fill();
    return head_ + k < count_ ? window_[head_ + k] : ListText::kLineEnd;
  }
  static constexpr size_t kFar = 24;
  size_t joinedLength();
  void take(size_t n = 1) { head_ += n; }
  // Decodes the line's next characters into the window, after those not yet taken, so that
  // kAhead of them at least are there (kLineEnd past the line's end).
  void fill();
  bool at(const char* ascii);  // whether the next characters are these, of fewer than kFar
  Lexeme token();
  Lexeme number(char32_t first);
  Lexeme word(uint32_t key, uint32_t length, const char* head);
  Lexeme comment();

  static constexpr size_t kAhead = 4;
  static constexpr size_t kWindow = 64;
  ListText* text_;
  char32_t window_[kWindow];  // the line's characters from head_ to count_, as the lexer reads them
  size_t head_ = 0, count_ = 0;
  bool lineComment_ = false;            // after "#", "//" or "--": no block comment begins
  bool solid_ = false;                  // a token but blanks before this one on the line
  bool fieldStart_ = true;              // at the line's start or a separator, but blanks
  bool quotedCell_ = false;             // in a cell a quote began: "Tree, large"
  const BlockComment* open_ = nullptr;  // the block comment open, if one is
  bool braceComments_ = false;
  uint64_t openLine_ = 0;
};

}  // namespace statics_clean

#endif  // STATICS_CLEAN_DELETION_LIST_LIST_LEXER_H_
