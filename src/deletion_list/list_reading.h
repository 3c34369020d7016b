// The third stage of reading the list: its layout learnt from all of its lines, then each line
// read by that layout into its IDs and at most one kind of warning or of reading said, by the
// rules that load_deletion_list.h states ("The layout", "A line"). Each kind is one row of
// kLineKinds in list_reading.cc: when it holds, what the line yields, and its words.

#ifndef STATICS_CLEAN_DELETION_LIST_LIST_READING_H_
#define STATICS_CLEAN_DELETION_LIST_LIST_READING_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "deletion_list/deletion_list.h"
#include "deletion_list/list_lexer.h"

namespace statics_clean {

// The most signs a list may have as its own comment marks.
constexpr int kCommentSignsMax = 4;
// The places an ID may stand in on a line, told apart by a hash (LineFacts::place).
constexpr int kPlaces = 64;

// The list's layout: what most of its lines share.
struct Layout {
  bool learnt = true;      // false in the first reading, which learns it
  char32_t separator = 0;  // what parts a line's fields: a tab, ";", ",", "|"; 0 for none
  int idField = 0;         // the field (from 0) that holds the ID; -1: after the line's first words
  Notation notation = Notation::kPlain;  // how most IDs are written
  uint32_t digits = 0;     // the number of digits most IDs are written with; 0 for no ID
  // Whether the notation and the number of digits are the list's style: those of three IDs and
  // more, and of more than half of them.
  bool notationKept = false, digitsKept = false;
  bool idsWithDigits = false;  // some ID is written with a decimal digit: a list of IDs
  bool commentedIds = false;   // no line yields an ID, and comments hold IDs ("#0CCA")
  bool directives = false;     // lines begin with "#" and a word, as "#define", not a comment
  bool numbered = false;       // lines begin with their number in the list ("1. ", "2) ")
  bool code = false;           // most IDs are written as code (LineFacts::coded)
  bool labelled = false;       // most IDs stand after a label ("id: 0x0CCA"), two at least
  bool boxesMixed = false;     // lines of IDs have boxes, some ticked and some not
  bool idsFirst = false;       // without fields, the IDs stand first on their lines
  uint64_t headingLine = 0;    // the first line, when it heads the fields; 0 for none
  bool idHeading = false;      // the heading's cell names the ID's field ("Item ID")
  // Signs that begin the list's own comments, as "'" in a Basic program.
  char32_t commentSigns[kCommentSignsMax] = {};
  // The places (LineFacts::place) where IDs written as the list writes them stand, a bit each.
  uint64_t idPlaces = 0;
  // ... and those where most of the IDs stand, a label on every line ("ID: 0x0CCA").
  uint64_t layoutPlaces = 0;
  // The IDs are decimal numbers, as the line decimalLine shows: a number that cannot be a
  // hexadecimal ID (decimalShown), or a heading that says so (byHeading).
  bool decimal = false, byHeading = false, byJson = false;
  uint64_t decimalLine = 0;
  uint32_t decimalShown = 0;
  // Whether the first field is read, as in a list of one ID a line.
  bool plain() const { return idField == 0; }
  bool commentSign(char32_t c) const {
    for (char32_t s : commentSigns) {
      if (s == c && c != 0) return true;
    }
    return false;
  }
};

// What a line holds, as its reading found it; the rows of kLineKinds test it.
struct LineFacts {
  enum class Shape : uint8_t { kBlank, kComment, kPunctuation, kContent } shape = Shape::kBlank;
  bool nul = false;
  bool struck = false;           // holds text struck out ("~~0x0CCA~~")
  uint8_t box = 0;               // a checklist's box: 1 not ticked ("- [ ]"), 2 ticked ("- [x]")
  bool coded = false;            // its ID is written as code: quoted, bracketed, after "=", or a
                                 // "," after it
  bool commentedNumber = false;  // a comment whose text begins with a number
  bool commentHoldsId = false;   // a comment that holds a number written as an ID beyond doubt
  bool commentHoldsNumber = false;  // ... with a decimal digit or a notation (first reading)
  bool directive = false;        // begun by "#" and a word right after it: "#define"
  bool ownComment = false;       // begun by one of the list's own comment marks
  const char* commentMark = "";  // what began the comment: "#", "//", ";", "--", "REM", "/*"
  char32_t commentSign = 0;      // the sign of the list's own that began it
  // The sign that begins the line, as a bullet or a comment mark may (none: 0), and what comes
  // first after it: a word or a number. The evidence of the list's own comment marks.
  char32_t opener = 0;
  bool openerWords = false, openerNumber = false;
  bool endsWithColon = false;  // a heading: "Trees:", or "keep: [" ending in brackets that open
  bool endsOpen = false;       // words that end in a bracket that opens: "return {", "ids = ["
  bool section = false;        // words in brackets alone: "[Keep]"
  bool bracketed = false;      // a bracket opens the line and closes it: "{ trees, bushes }"
  bool decimalWord = false;    // holds "decimal" or "dec"
  char letterForDigit = 0;      // a word that is a number but for a letter O, l or I ...
  uint32_t meant = 0;           // ... and the number meant, as the word writes it
  Notation meantNotation = Notation::kPlain;
  bool joined = false;  // holds words and numbers joined into one value: a date, a time, a version
  // Of each separator (tab, ";", ",", "|"): how many stand on the line, and how many before its
  // first number (-1 without one); the fields that hold a number hexadecimal beyond doubt, and a
  // number written as an ID beyond doubt, a bit each; the field of a cell that names an ID. The
  // layout's evidence.
  int separators[4] = {0, 0, 0, 0};
  int fieldOfNumber[4] = {-1, -1, -1, -1};
  uint16_t hexFields[4] = {0, 0, 0, 0};
  uint16_t numberFields[4] = {0, 0, 0, 0};
  int idCell[4] = {-1, -1, -1, -1};
  bool wordBeforeNumber = false;  // the line's first number comes after a word
  bool numberedItem = false;      // the line begins with "N. " or "N) "
  uint32_t itemNumber = 0;

  // The ID and what follows it.
  bool found = false;        // a number stands where the layout puts the ID
  bool otherField = false;   // it was found in another field than the layout's
  int field = 0;             // the field it was found in
  Number id;
  bool firstOnLine = false;  // only blanks stand before it, as in a plain line
  uint32_t place = 0;        // where it stands: its bullet, wrapper, label and field, hashed
  bool labelled = false;     // a label stands before it ("Trees:", "ids = ")
  bool wordsBefore = false;  // words stand before it, a label's too
  bool jsonNumber = false;   // a JSON number, a key's value unquoted: decimal
  bool opensGroup = false;   // ... and a bracket that opens ("keep": [)
  bool spreadsheet = false;  // the ID's place holds a spreadsheet's number ("0.00E+00")
  bool notInteger = false;   // ... a fraction ("1.5") or a negative number ("-1")
  bool ownValue = false;     // a label that names something else has a number: "Count=3"
  bool stray = false;        // a number not read: not written as the IDs, after words (stray)
  bool strayRead = false;    // ... but read as the ID, hexadecimal beyond doubt or written so
  Number strayNumber;
  bool wordsAfter = false;   // words follow the ID without a note mark
  bool range = false;        // a range's sign or "to" and a number follow the ID
  bool shortEnd = false;     // ... whose end is its last digits alone ("0725-27")
  Number rangeEnd;
  std::vector<Number> more;  // the numbers after the ID, when they are all it holds (and notes)
  bool moreAlike = true;     // all written as the ID is
  bool labelAfter = false;   // a label stands after the ID, before more IDs: another group
  bool noteNumberLikeId = false;  // a number in its note written as the list's IDs are
  Number noteNumber;              // ... the first such
  bool decimalForm = false;  // the ID's value written in decimal beside it ("0x01A2 (418)")
  bool hexForm = false;      // the ID is decimal digits, and its value's hexadecimal form is beside
  Number hex;
  uint64_t line = 0;

  // Whether the line heads a group of IDs: the lines below it (a heading on its own line), or
  // those in the bracket its label opens ("keep": ["0x0D29"]). A label with its IDs on its line
  // ("Trees: 0CCA, 0CCB", "ID: 0x0CCA" on every line) is the list's layout, no heading.
  bool headsGroup() const {
    return (shape == Shape::kContent && !found && (endsWithColon || endsOpen || section)) ||
           (found && opensGroup);
  }
};

// Reads the line lexer is at (after ListLexer::startLine) into facts, by layout. In the first
// reading, of the layout's evidence, layout is Layout{} with learnt false and idField -1.
void readLineFacts(ListLexer* lexer, const Layout& layout, LineFacts* facts);

// The facts of a plain line, one ID with a decimal digit and nothing else but blanks
// (ListLexer::plainLine), as readLineFacts gives them by layout.
void plainLineFacts(const Number& id, uint64_t line, const Layout& layout, LineFacts* facts);

// The evidence of the layout, gathered line by line, in fixed memory.
class LayoutEvidence {
 public:
  void add(uint64_t lineNumber, const LineFacts& facts);
  // As add(lineNumber, facts) with facts those of a plain line of ID id (plainLineFacts), at a
  // plain line's cost: the order's part here, the counts by the ID's form, for all the lines of
  // one form at once in layout().
  void addPlain(uint64_t lineNumber, const Number& id) {
    if (firstContent_ == 0) {
      firstContent_ = lineNumber;
      firstContentHasNumber_ = true;
    }
    anyId_ = true;
    if (id.value > 0xFFFF && overHexLine_ == 0 && id.decimalValue <= 0xFFFF && !id.lower &&
        !id.upper && id.notation == Notation::kPlain) {
      overHexLine_ = lineNumber;
      overHexValue_ = id.decimalValue;
    }
    uint16_t& slot = formSlots_[formOf(id)];
    if (slot == 0) {
      forms_.push_back({id, 0});
      slot = static_cast<uint16_t>(forms_.size());
    }
    ++forms_[slot - 1u].second;
  }
  // The layout of the lines added so far.
  Layout layout();

  // The form of a plain line's ID (ListLexer::plainLine: a notation, 1 to 8 digits, a decimal
  // digit): what its facts hold of it. They are the same for all IDs of one form.
  static unsigned formOf(const Number& n) {
    return static_cast<unsigned>(n.notation) | (n.digits - 1) << 2 | unsigned{n.lower} << 5 |
           unsigned{n.upper} << 6 | unsigned{n.value > 0xFFFF} << 7 |
           unsigned{n.decimalValue > 0xFFFF} << 8 | unsigned{n.decimalValue == n.value} << 9;
  }
  static constexpr unsigned kForms = 1 << 10;

 private:
  void count(const LineFacts& facts, uint64_t times);

  static constexpr int kMaxCount = 16;
  static constexpr int kMaxField = 16;
  static constexpr int kMaxDigits = 6;
  static constexpr int kOpeners = 8;
  uint64_t contentLines_ = 0, idLines_ = 0, commentIds_ = 0;
  uint64_t commentNumbers_ = 0, directiveNumbers_ = 0;  // comments that hold numbers; directives
  uint64_t wordFirst_ = 0, numbered_ = 0, numberedLines_ = 0, firstContent_ = 0;
  // Lines and IDs written as code; lines of IDs by their box.
  uint64_t coded_ = 0, codedIds_ = 0, boxes_[2] = {0, 0};
  uint64_t labelled_ = 0;  // lines whose ID stands after a label
  bool firstContentHasNumber_ = false;
  int headingIdCell_[4] = {-1, -1, -1, -1};
  // Of the first line that holds more than signs, where it is no number and not bracketed.
  int headingSeparators_[4] = {0, 0, 0, 0};
  uint64_t separatorCounts_[4][kMaxCount] = {};
  uint64_t fields_[4][kMaxField] = {};
  uint64_t hexFields_[4][kMaxField] = {};
  uint64_t numberFields_[4][kMaxField] = {};
  // Of the IDs written with a decimal digit or a notation, first on their lines ([0]) or after
  // words ([1]): how many, in each notation, with each number of digits.
  uint64_t withDigit_[2] = {};
  uint64_t notations_[2][kNotations] = {};
  uint64_t digits_[2][kMaxCount] = {};
  // The IDs in each place by notation, number of digits and whether hexadecimal beyond doubt.
  uint32_t places_[kPlaces][kNotations][kMaxDigits][2] = {};
  // The signs that begin lines: how many lines each begins with a word, and with a number.
  struct Opener {
    char32_t sign = 0;
    uint64_t words = 0, numbers = 0;
  };
  Opener openers_[kOpeners];
  // Decimal evidence: IDs of decimal digits alone; others; digits alone that pass FFFF as
  // hexadecimal but not 65535 as decimal (and the first one's line), and those that pass both.
  uint64_t digitsAlone_ = 0, notDigitsAlone_ = 0, overHex_ = 0, overBoth_ = 0, overHexLine_ = 0;
  uint32_t overHexValue_ = 0;
  uint64_t decimalHeading_ = 0;  // the line of a heading that says "decimal", before any ID
  uint64_t jsonNumbers_ = 0, firstJsonLine_ = 0;  // IDs that are JSON numbers; the first's line
  bool anyId_ = false;
  // The plain lines not yet counted: by form, an ID of that form and how many lines.
  uint16_t formSlots_[kForms] = {};  // by form: 1 + its index in forms_, or 0
  std::vector<std::pair<Number, uint64_t>> forms_;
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
void idsOf(const LineFacts& facts, Yield yield, const Layout& layout,
           std::vector<std::pair<uint16_t, int32_t>>* ids);

// The value of a number as the list reads it: in a list of decimal numbers, decimal digits alone
// are read as decimal.
inline uint32_t valueOf(const Number& n, const Layout& layout) {
  return layout.decimal && n.notation == Notation::kPlain && !n.lower && !n.upper ? n.decimalValue
                                                                                  : n.value;
}

// The decimal reading of an ID written in decimal digits alone: their value as a decimal number
// (DeletionList::append).
inline int32_t decimalReadingOf(const Number& n) {
  return n.digitsAlone() ? static_cast<int32_t>(n.decimalValue) : DeletionList::kNoDecimalReading;
}

// The ID that a plain line of ID id yields where its kind yields its ID (Yield::kId), with its
// decimal reading, as idsOf() gives it from the line's facts.
inline std::pair<uint16_t, int32_t> plainId(const Number& id, const Layout& layout) {
  return {static_cast<uint16_t>(valueOf(id, layout)),
          layout.decimal ? DeletionList::kNoDecimalReading : decimalReadingOf(id)};
}

// What is said of the list as a whole once it is read: how its layout was read; empty where
// there is nothing beyond one plain ID a line. The decimal reading is said apart, at its line.
std::string layoutWords(const Layout& layout);
std::string decimalWords(const Layout& layout);

// What is said of the line that heads a group of IDs after the list's first, quote showing it,
// with the number of IDs read in the group.
std::string groupWords(const std::string& quote, uint64_t ids);

// The largest range read as the IDs it spans.
constexpr uint32_t kRangeMax = 1024;

}  // namespace statics_clean

#endif  // STATICS_CLEAN_DELETION_LIST_LIST_READING_H_
