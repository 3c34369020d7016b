// The third stage of reading the list: its layout learnt from all of its lines, then each line
// read by that layout into its IDs and at most one kind of warning or of reading said, by the
// rules that load_deletion_list.h states ("The layout", "A line"). Each kind is one row of
// kLineKinds in list_reading.cc: when it holds, what the line yields, and its words.

#ifndef STATICS_CLEAN_DELETION_LIST_LIST_READING_H_
#define STATICS_CLEAN_DELETION_LIST_LIST_READING_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "deletion_list/list_lexer.h"

namespace statics_clean {

// The list's layout: what most of its lines share.
struct Layout {
  char32_t separator = 0;  // what parts a line's fields: a tab, ";", ",", "|"; 0 for none
  int idField = 0;         // the field (from 0) that holds the ID; -1: after the line's first words
  Notation notation = Notation::kPlain;  // how most IDs are written
  uint32_t digits = 0;     // the number of digits most IDs are written with; 0 for no ID
  bool idsWithDigits = false;  // some ID is written with a decimal digit: a list of IDs
  bool commentedIds = false;   // no line yields an ID, and comments hold IDs ("#0CCA")
  bool numbered = false;       // most lines begin with their number in the list ("1. ", "2) ")
  uint64_t headingLine = 0;    // the first line, when it heads the fields; 0 for none
  // Whether the first field is read, as in a list of one ID a line.
  bool plain() const { return idField == 0; }
};

// What a line holds, as its reading found it; the rows of kLineKinds test it.
struct LineFacts {
  enum class Shape : uint8_t { kBlank, kComment, kPunctuation, kContent } shape = Shape::kBlank;
  bool nul = false;
  bool commentedNumber = false;  // a comment whose text begins with a number
  const char* commentMark = "";  // what began the comment: "#", "//", ";" or "--"
  bool endsWithColon = false;    // a heading: "Trees:"
  // Of each separator (tab, ";", ",", "|"): how many stand on the line, and how many before its
  // first number (-1 without one). The layout's evidence.
  int separators[4] = {0, 0, 0, 0};
  int fieldOfNumber[4] = {-1, -1, -1, -1};
  bool wordBeforeNumber = false;  // the line's first number comes after a word
  bool numberedItem = false;      // the line begins with "N. " or "N) "
  uint32_t itemNumber = 0;

  // The ID and what follows it.
  bool found = false;        // a number stands where the layout puts the ID
  bool otherField = false;   // it was found in another field than the layout's
  int field = 0;             // the field it was found in
  Number id;
  bool spreadsheet = false;  // the ID's place holds a spreadsheet's number ("0.00E+00")
  bool notInteger = false;   // ... a fraction ("1.5") or a negative number ("-1")
  bool word = false;         // ... a word (a letter of the letters alone in both cases, "Bed")
  bool wordsAfter = false;   // words follow the ID without a note mark
  bool range = false;        // a range's sign or "to" and a number follow the ID
  Number rangeEnd;
  std::vector<Number> more;  // the numbers after the ID, when they are all it holds (and notes)
  bool moreAlike = true;     // all written as the ID is
  bool noteNumberLikeId = false;  // a number in its note written as the list's IDs are
  bool decimalForm = false;  // the ID's value written in decimal beside it ("0x01A2 (418)")
  bool hexForm = false;      // the ID is decimal digits, and its value's hexadecimal form is beside
  Number hex;
  uint64_t line = 0;
};

// Reads the line lexer is at (after ListLexer::startLine) into facts, by layout. In the first
// reading, of the layout's evidence, layout is Layout{} with idField -1.
void readLineFacts(ListLexer* lexer, const Layout& layout, LineFacts* facts);

// The evidence of the layout, gathered line by line, in fixed memory.
class LayoutEvidence {
 public:
  void add(uint64_t lineNumber, const LineFacts& facts);
  Layout layout() const;

 private:
  static constexpr int kMaxCount = 16;
  static constexpr int kMaxField = 8;
  uint64_t contentLines_ = 0, idLines_ = 0, withDigit_ = 0, commentIds_ = 0;
  uint64_t wordFirst_ = 0, numbered_ = 0, firstContent_ = 0;
  bool firstContentHasNumber_ = false;
  uint64_t separatorCounts_[4][kMaxCount] = {};
  uint64_t fields_[4][kMaxField] = {};
  uint64_t notations_[kNotations] = {};
  uint64_t digits_[kMaxCount] = {};
};

// What a line yields by its kind.
enum class Yield : uint8_t {
  kNone,
  kId,         // its ID
  kSpan,       // its ID, then the range's IDs after it, or the further IDs of the line
  kHexForm,    // the hexadecimal form beside its decimal digits
};

// A kind of line: a row of kLineKinds (list_reading.cc). The first row whose test holds is the
// line's kind; a row with words says them, as a warning (warns) or as a reading the user may
// check, naming the line, for the first CappedWarnings::kShown lines of its kind, then rest.
struct LineKind {
  bool (*holds)(const LineFacts& facts, const Layout& layout);
  Yield yield;
  bool warns;
  // What is said of the line, quote showing it; null for a quiet line.
  std::string (*words)(const LineFacts& facts, const Layout& layout, const std::string& quote);
  const char* rest;  // "N " and these: the count of the rest of the kind
};

// The kind of the line that facts describe, as an index into lineKinds().
size_t kindOf(const LineFacts& facts, const Layout& layout);
const LineKind* lineKinds(size_t* count);

// The IDs the line yields, with their decimal readings (DeletionList::append).
void idsOf(const LineFacts& facts, Yield yield, std::vector<std::pair<uint16_t, int32_t>>* ids);

// What is said of the list as a whole once it is read: how its layout was read, and where UTF-16
// text begins; empty where there is nothing beyond one plain ID a line.
std::string layoutWords(const Layout& layout);

// The largest range read as the IDs it spans.
constexpr uint32_t kRangeMax = 1024;

}  // namespace statics_clean

#endif  // STATICS_CLEAN_DELETION_LIST_LIST_READING_H_
