#include "deletion_list/list_reading.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "deletion_list/deletion_list.h"
#include "util/reporter.h"
#include "util/text.h"

namespace statics_clean {
namespace {

constexpr char32_t kSeparators[4] = {'\t', ';', ',', '|'};

int separatorIndex(char32_t c) {
  for (int k = 0; k < 4; ++k) {
    if (kSeparators[k] == c) return k;
  }
  return -1;
}

// The tokens of a line, with one looked at ahead. What take() gives stays until the next take().
class Tokens {
 public:
  explicit Tokens(ListLexer* lexer) : lexer_(lexer) {}
  const Lexeme& peek() {
    if (!held_) {
      slots_[1 - taken_] = lexer_->next();
      held_ = true;
    }
    return slots_[1 - taken_];
  }
  const Lexeme& take() {
    peek();
    held_ = false;
    taken_ = 1 - taken_;
    return slots_[taken_];
  }
  const Lexeme& peekSolid() {  // the next token that is not blanks
    while (peek().kind == Token::kBlank) take();
    return peek();
  }

 private:
  ListLexer* lexer_;
  Lexeme slots_[2];
  int taken_ = 0;  // the slot of the token taken last; the other holds the one peeked at
  bool held_ = false;
};

// A number written as an ID beyond doubt: with a decimal digit, or a notation.
bool strong(const Number& n) { return n.decimalDigit || n.notation != Notation::kPlain; }

// Hexadecimal beyond doubt: with a notation ("0x", "h", "&H") or a letter.
bool hexadecimal(const Number& n) {
  return n.notation != Notation::kPlain || n.lower || n.upper;
}

// Two numbers written alike: with three digits and more both, in one notation with as many
// digits, or both hexadecimal beyond doubt. Not so an ID and a count after it: "0CCA 3".
bool alike(const Number& a, const Number& b) {
  return (a.digits >= 3 && b.digits >= 3) || (a.notation == b.notation && a.digits == b.digits) ||
         (hexadecimal(a) && hexadecimal(b));
}

// A number written exactly as most of the list's IDs are: their notation and number of digits.
bool asListWrites(const Number& n, const Layout& layout) {
  return strong(n) && n.notation == layout.notation && n.digits == layout.digits;
}

// Notes n, a number in the note of facts' line, where it may be an ID: written as the list's IDs
// are, or hexadecimal beyond doubt and written as the line's own ID is ("0CCA to 0CD8 except
// 0CD0" in a list too short to have a style). The first such is kept, to be named.
void noteNumber(LineFacts* facts, const Number& n, const Layout& layout) {
  if (!asListWrites(n, layout) && !(hexadecimal(n) && alike(facts->id, n))) return;
  if (!facts->noteNumberLikeId) facts->noteNumber = n;
  facts->noteNumberLikeId = true;
}

// A number written as the list writes its IDs: in their notation, with their number of digits
// or hexadecimal beyond doubt ("CCEh" among "0CCAh").
bool idLike(const Number& n, const Layout& layout) {
  return strong(n) && n.notation == layout.notation && (n.digits == layout.digits || hexadecimal(n));
}

// Decimal digits alone where the list writes its IDs otherwise, as its style: a notation, or
// another number of digits. Such a number may be a decimal, or a count.
bool departs(const Number& n, const Layout& layout) {
  return layout.learnt && !layout.decimal && n.digitsAlone() &&
         ((layout.notationKept && n.notation != layout.notation) ||
          (layout.digitsKept && n.digits != layout.digits));
}


// An ID of a range written in decimal digits alone: its hexadecimal digits read as decimal, where
// they are all decimal digits.
int32_t decimalReadingOf(uint32_t id) {
  int32_t decimal = 0;
  for (int shift = 12; shift >= 0; shift -= 4) {
    const uint32_t digit = id >> shift & 0xF;
    if (digit > 9) return DeletionList::kNoDecimalReading;
    decimal = decimal * 10 + static_cast<int32_t>(digit);
  }
  return decimal;
}

// A letter or word written as words are, not as IDs: letters alone in both cases ("Bed"), or
// letters alone with an "h" after them where the list does not write its IDs so ("each").
bool writtenAsWord(const Number& n, const Layout& layout) {
  if (n.decimalDigit || n.notation == Notation::kPrefix || n.notation == Notation::kAmpersand ||
      n.notation == Notation::kDollar) {
    return false;
  }
  return (n.lower && n.upper) ||
         (n.notation == Notation::kSuffix && layout.notation != Notation::kSuffix);
}

// "dec", letters A to F alone, as a word: a heading's "ID (dec)".
bool decWord(const Number& n) {
  return n.lettersAlone() && n.digits == 3 && n.value == 0xDEC && n.notation == Notation::kPlain;
}

// The end of a range whose first ID is first and whose end is written with its last digits
// alone, end: first with those digits replaced, in the same notation.
Number shortenedEnd(const Number& first, const Number& end, const Layout& layout) {
  Number n = first;
  const bool decimal = layout.decimal && first.digitsAlone() && end.digitsAlone();
  // The digits replaced: at most 7, whose unit is already beyond any ID (16 to the 8th would
  // overflow to 0, ten to the 10th wrap).
  const uint32_t replaced = std::min<uint32_t>(end.digits, 7);
  uint32_t unit = 1;
  for (uint32_t k = 0; k < replaced; ++k) unit *= decimal ? 10 : 16;
  n.value = first.value / unit * unit + end.value % unit;
  if (first.digitsAlone() && end.digitsAlone()) {
    uint32_t decimalUnit = 1;
    for (uint32_t k = 0; k < replaced; ++k) decimalUnit *= 10;
    n.decimalValue = first.decimalValue / decimalUnit * decimalUnit + end.decimalValue % decimalUnit;
  } else {
    n.decimalValue = 0x10000;
  }
  n.lower = first.lower || end.lower;
  n.upper = first.upper || end.upper;
  return n;
}

// The bracket that closes c, where c opens one; else 0.
char32_t closerOf(char32_t c) {
  switch (c) {
    case '[': return ']';
    case '{': return '}';
    case '(': return ')';
    case 0x3010: return 0x3011;  // CJK brackets
    case 0x3014: return 0x3015;
    default: return 0;
  }
}
bool opening(char32_t c) { return closerOf(c) != 0; }

uint32_t mix(uint32_t h, uint32_t v) { return (h ^ v) * 0x9E3779B1u + 0x7F4A7C15u; }

// Where an ID stands, as a place (LineFacts::place): the bullet or mark that begins its line, the
// wrapper right before it, and the label before it (its key), or whether words stand before it.
uint32_t placeOf(char32_t lead, char32_t wrapper, uint32_t label) {
  return mix(mix(mix(0, lead), wrapper), label) % kPlaces;
}

// A number written in the list's notation, with its number of digits: "0x04B1", "04B1h".
std::string writtenAs(uint32_t value, const Layout& layout) {
  std::string digits = writtenId(static_cast<uint16_t>(value));
  if (layout.digits == 5) digits.insert(0, 1, '0');  // "0x00CCA", a house style
  switch (layout.notation) {
    case Notation::kPrefix: return "0x" + digits;
    case Notation::kSuffix: return digits + "h";
    case Notation::kAmpersand: return "&H" + digits;
    case Notation::kDollar: return "$" + digits;
    case Notation::kPlain: break;
  }
  return digits;
}

// Decimal digits as written, with their leading zeros where they are five digits at most.
std::string digitsWritten(const Number& n) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "%0*X", static_cast<int>(n.digits <= 5 ? n.digits : 1), n.value);
  return hex;
}

std::string ordinal(int field) {
  static const char* const kWords[] = {"first", "second", "third", "fourth",
                                       "fifth", "sixth",  "seventh", "eighth"};
  return field >= 0 && field < 8 ? kWords[field] : std::to_string(field + 1) + "th";
}

std::string separatorName(char32_t c) {
  switch (c) {
    case '\t': return "tabs";
    case ';': return "\";\"";
    case ',': return "\",\"";
    default: return "\"|\"";
  }
}

std::string quoted(const std::string& quote) { return "\"" + quote + "\""; }

std::string count(uint32_t n) { return std::to_string(n); }

// The number of a line that departs from the list's style: its ID, or the number not read.
const Number& departing(const LineFacts& f) { return f.found ? f.id : f.strayNumber; }

// The rows. Each is read in the order of the table: the first that holds is the line's kind.
const LineKind kKinds[] = {
    // A NUL character.
    {     [](const LineFacts& f, const Layout&) { return f.nul; }, Yield::kNone, true,
     [](const LineFacts&, const Layout&, const std::string& q) {
       return quoted(q) + " holds a NUL character; line ignored: save as UTF-8";
     },
     "more lines with a NUL character ignored"},
    // Text struck out, and no ID but in it.
    {     [](const LineFacts& f, const Layout&) { return f.struck && !f.found; }, Yield::kNone,
     true,
     [](const LineFacts&, const Layout&, const std::string& q) {
       return quoted(q) + " is struck out; not read";
     },
     "more lines struck out, not read"},
    // A box not ticked, in a checklist whose boxes are ticked on some lines: a ticked box is
    // its writer's choice, so the line is not read; said, so that a box left unticked by a
    // slip can be ticked and the tool run again.
    {     [](const LineFacts& f, const Layout& l) {
       return f.box == 1 && l.boxesMixed && f.shape == LineFacts::Shape::kContent;
     },
     Yield::kNone, true,
     [](const LineFacts&, const Layout&, const std::string& q) {
       return quoted(q) + " is not read, as its box is not ticked";
     },
     "more lines not read, as their box is not ticked"},
    // A comment that holds an ID, in a list of such comments.
    {     [](const LineFacts& f, const Layout& l) {
       return f.shape == LineFacts::Shape::kComment && f.commentedNumber && l.commentedIds;
     },
     Yield::kNone, true,
     [](const LineFacts& f, const Layout&, const std::string& q) {
       return quoted(q) + " is a comment as all are: write the IDs without \"" + f.commentMark +
              "\"";
     },
     "more comments that hold an ID"},
    // A comment of the list's own mark that holds an ID.
    {     [](const LineFacts& f, const Layout&) { return f.ownComment && f.commentHoldsId; },
     Yield::kNone, true,
     [](const LineFacts& f, const Layout&, const std::string& q) {
       std::string sign;
       appendUtf8(f.commentSign, &sign);
       return quoted(q) + " is a comment, as \"" + sign + "\" begins this list's comments";
     },
     "more comments that hold an ID, not read"},
    // Blank, a comment, punctuation alone.
    {     [](const LineFacts& f, const Layout&) { return f.shape != LineFacts::Shape::kContent; },
     Yield::kNone, false, nullptr, nullptr},
    // A heading.
    {     [](const LineFacts& f, const Layout& l) {
       // The layout's heading holds no number written as an ID beyond doubt: what it holds of
       // the letters A to F is words ("ID (dec)").
       return (l.headingLine != 0 && f.line == l.headingLine) ||
              (!f.found && !f.spreadsheet && !f.notInteger &&
               (f.endsWithColon || f.endsOpen || f.section));
     },
     Yield::kNone, false, nullptr, nullptr},
    // A spreadsheet's number.
    {     [](const LineFacts& f, const Layout&) { return f.spreadsheet; }, Yield::kNone, true,
     [](const LineFacts&, const Layout&, const std::string&) {
       return std::string(
           "a spreadsheet made this ID a number; line ignored: set its column to Text, retype it");
     },
     "more IDs that a spreadsheet made numbers of ignored"},
    // A number that is no ID.
    {     [](const LineFacts& f, const Layout&) {
       return f.notInteger || (f.found && f.id.value > 0xFFFF);
     },
     Yield::kNone, true,
     [](const LineFacts&, const Layout&, const std::string& q) {
       return quoted(q) + " is not an item ID (0 to FFFF); line ignored";
     },
     "more lines that are not item IDs ignored"},
    // A number written unlike the list's IDs, where none of them stands: not read.
    {     [](const LineFacts& f, const Layout& l) {
       return (!f.found && f.stray && departs(f.strayNumber, l)) ||
              (f.found && !f.hexForm && !f.firstOnLine && departs(f.id, l) &&
               (l.idPlaces >> f.place & 1) == 0);
     },
     Yield::kNone, true,
     [](const LineFacts& f, const Layout& l, const std::string&) {
       const Number& n = departing(f);
       return digitsWritten(n) + " is not read: unlike the list's IDs, and where none stand; if one, "
              "write " + writtenAs(n.value, l);
     },
     "more numbers written unlike the list's IDs not read"},
    // A date, a time, a version and words: a title or a log's line.
    {     [](const LineFacts& f, const Layout&) { return !f.found && f.joined; }, Yield::kNone, false,
     nullptr, nullptr},
    // A letter O, l or I where a digit is meant, and no ID.
    {     [](const LineFacts& f, const Layout&) { return !f.found && f.letterForDigit != 0; },
     Yield::kNone, true,
     [](const LineFacts& f, const Layout&, const std::string& q) {
       const char letter = f.letterForDigit;
       Layout asWritten;  // the number as its line writes it
       asWritten.notation = f.meantNotation;
       return quoted(q) + ": \"" + std::string(1, letter) + "\" is a letter, not " +
              (letter == 'O' ? "zero" : "one") + ": write " + writtenAs(f.meant, asWritten);
     },
     "more lines with a letter for a digit ignored"},
    // A line of code of no number, in a list written as code ("const", "End Sub"), or of labels'
    // own values ("Count=3", "map = 0"): no ID, as a heading.
    {     [](const LineFacts& f, const Layout& l) {
       return !f.found && !f.stray && (f.ownValue || (l.code && f.fieldOfNumber[0] < 0));
     },
     Yield::kNone, false, nullptr, nullptr},
    // No ID.
    {     [](const LineFacts& f, const Layout&) { return !f.found; }, Yield::kNone, true,
     [](const LineFacts&, const Layout&, const std::string& q) {
       return quoted(q) + " holds no ID; line ignored: write the ID first";
     },
     "more lines that hold no item ID ignored"},
    // A word of the letters A to F that may be an ID, read.
    {     [](const LineFacts& f, const Layout& l) {
       return f.id.lettersAlone() && f.wordsAfter && l.idsWithDigits &&
              f.id.notation == l.notation && f.id.digits == l.digits;
     },
     Yield::kId, true,
     [](const LineFacts& f, const Layout&, const std::string& q) {
       return itemText(static_cast<uint16_t>(f.id.value)) + " is read from " + quoted(q) +
              "; if it is a note, put \"#\" first";
     },
     "more lines whose first word is read as an ID"},
    // A word of the letters A to F, not read.
    {     [](const LineFacts& f, const Layout& l) {
       // Alone on its line, in upper case or in a list of IDs with digits, it is an ID.
       return f.id.lettersAlone() &&
              (f.wordsAfter || !(l.idsWithDigits || (f.id.upper && !f.id.lower)));
     },
     Yield::kNone, true,
     [](const LineFacts& f, const Layout&, const std::string& q) {
       const uint16_t id = static_cast<uint16_t>(f.id.value);
       return quoted(q) + " is words, not the ID " + itemText(id) + ": if it is, write " +
              writtenId(id);
     },
     "more lines that begin with a word of the letters A to F, not read"},
    // More digits than the list's IDs have.
    {     [](const LineFacts& f, const Layout& l) {
       return f.id.digits > 4 && f.id.digits > l.digits && !l.decimal;
     },
     Yield::kId, true,
     [](const LineFacts& f, const Layout&, const std::string& q) {
       return itemText(static_cast<uint16_t>(f.id.value)) + " is read from " + quoted(q) +
              "; an ID has at most 4 digits";
     },
     "more lines whose ID has more than 4 digits"},
    // An ID where the list's IDs do not stand, after words.
    {     [](const LineFacts& f, const Layout&) { return f.strayRead; }, Yield::kId, true,
     [](const LineFacts& f, const Layout&, const std::string& q) {
       return itemText(static_cast<uint16_t>(f.id.value)) + " is read from " + quoted(q) +
              ", unlike the list's lines";
     },
     "more IDs read from lines unlike the list's"},
    // An ID in another field than the list's.
    {     [](const LineFacts& f, const Layout&) { return f.otherField; }, Yield::kId, true,
     [](const LineFacts& f, const Layout& l, const std::string& q) {
       return "field " + std::to_string(f.field + 1) + " of " + quoted(q) + " gives " +
              itemText(static_cast<uint16_t>(f.id.value)) + "; IDs are in field " +
              std::to_string(l.idField + 1);
     },
     "more lines whose ID is in another field"},
    // Decimal digits beside their value's hexadecimal form.
    {     [](const LineFacts& f, const Layout&) { return f.hexForm; }, Yield::kHexForm, false,
     [](const LineFacts& f, const Layout&, const std::string& q) {
       return itemText(static_cast<uint16_t>(f.hex.value)) + " is read from " + quoted(q) +
              ": " + std::to_string(f.id.decimalValue) + " is its decimal";
     },
     "more lines read by the hexadecimal form beside a decimal"},
    // An ID written unlike the list's IDs, where they stand, whose decimal reading is another ID
    // or that lacks the list's notation ("3" among "0x0CCA"): read, with its decimal reading.
    {     [](const LineFacts& f, const Layout& l) {
       return departs(f.id, l) && (f.id.decimalValue != f.id.value ||
                                   (l.notationKept && f.id.notation != l.notation));
     },
     Yield::kId, true,
     [](const LineFacts& f, const Layout& l, const std::string&) {
       const std::string read =
           digitsWritten(f.id) + " is read as " + itemText(static_cast<uint16_t>(f.id.value)) +
           ", unlike the list's IDs";
       if (f.id.decimalValue == f.id.value) return read + "; if it is a count, put \"#\" first";
       return read + "; if it is decimal, write " + writtenAs(f.id.decimalValue, l);
     },
     "more IDs written unlike the list's others read"},
    // An ID of a digit fewer or more than the list's IDs have, whatever its notation: a digit
    // lost or doubled ("0x0D0", "0xD0C" among "0x0CCA"). Not so with an "h" after it, where a
    // "0" is written before a letter only ("CCEh" among "0CCAh").
    {     [](const LineFacts& f, const Layout& l) {
       return l.digitsKept && !l.decimal && strong(f.id) && f.id.notation != Notation::kSuffix &&
              (f.id.digits + 1 == l.digits || f.id.digits == l.digits + 1);
     },
     Yield::kId, true,
     [](const LineFacts& f, const Layout& l, const std::string& q) {
       return quoted(q) + " is read as " + itemText(static_cast<uint16_t>(f.id.value)) +
              (f.id.digits < l.digits ? ", a digit short of the list's IDs"
                                      : ", a digit longer than the list's IDs");
     },
     "more IDs of a digit fewer or more than the list's read"},
    // A range that runs backwards.
    {     [](const LineFacts& f, const Layout&) { return f.range && f.rangeEnd.value < f.id.value; },
     Yield::kId, true,
     [](const LineFacts& f, const Layout&, const std::string&) {
       const std::string first = itemText(static_cast<uint16_t>(f.id.value));
       return "range " + first + " to " + itemText(static_cast<uint16_t>(f.rangeEnd.value)) +
              " runs backwards: only " + first + " is read; write the lower first";
     },
     "more ranges that run backwards, of which only the first ID is read"},
    // A range whose ends are written differently.
    {     [](const LineFacts& f, const Layout&) {
       // An end of digits alone after an end with a notation may be decimal.
       return f.range && f.rangeEnd.notation != f.id.notation &&
              (f.rangeEnd.digitsAlone() || f.id.digitsAlone() ||
               f.rangeEnd.value > 0xFFFF);
     },
     Yield::kId, true,
     [](const LineFacts& f, const Layout&, const std::string& q) {
       return "only " + itemText(static_cast<uint16_t>(f.id.value)) + " of " + quoted(q) +
              " is read: write both ends alike";
     },
     "more ranges whose ends are written differently, of which only the first ID is read"},
    // A range of too many IDs.
    {     [](const LineFacts& f, const Layout&) {
       return f.range && (f.rangeEnd.value > 0xFFFF || f.rangeEnd.value - f.id.value >= kRangeMax);
     },
     Yield::kId, true,
     [](const LineFacts& f, const Layout&, const std::string&) {
       const uint16_t first = static_cast<uint16_t>(f.id.value);
       return "only " + itemText(first) + " is read of the range to " +
              (f.rangeEnd.value > 0xFFFF ? std::string("beyond FFFF")
                                         : itemText(static_cast<uint16_t>(f.rangeEnd.value))) +
              ", over " + count(kRangeMax) + " IDs; write smaller ranges";
     },
     "more ranges of too many IDs, of which only the first ID is read"},
    // A range with a number in its note written as the list's IDs are ("0CCA to 0CD8 except
    // 0CD0"): the range, warned, as a lone ID's line is with such a note, so that the user can
    // check what the note meant of it.
    {     [](const LineFacts& f, const Layout&) { return f.range && f.noteNumberLikeId; },
     Yield::kSpan, true,
     [](const LineFacts& f, const Layout&, const std::string&) {
       return "the range " + itemText(static_cast<uint16_t>(f.id.value)) + " to " +
              itemText(static_cast<uint16_t>(f.rangeEnd.value)) + " is read as " +
              count(f.rangeEnd.value - f.id.value + 1) + " IDs, whatever its note says of " +
              itemText(static_cast<uint16_t>(f.noteNumber.value));
     },
     "more ranges read whole, whatever their notes say of an ID"},
    // A range.
    {     [](const LineFacts& f, const Layout&) { return f.range; }, Yield::kSpan, false,
     [](const LineFacts& f, const Layout&, const std::string&) {
       return "the range " + itemText(static_cast<uint16_t>(f.id.value)) + " to " +
              itemText(static_cast<uint16_t>(f.rangeEnd.value)) + " is read as " +
              count(f.rangeEnd.value - f.id.value + 1) + " IDs";
     },
     "more ranges read as the IDs they span"},
    // IDs under several labels on one line: another group after the first.
    {     [](const LineFacts& f, const Layout&) { return f.labelAfter && !f.more.empty(); },
     Yield::kSpan, true,
     [](const LineFacts& f, const Layout&, const std::string& q) {
       return quoted(q) + " holds IDs under more than one label; all " +
              count(static_cast<uint32_t>(f.more.size() + 1)) + " are read";
     },
     "more lines of IDs under more than one label, all read"},
    // Several IDs written alike.
    {     [](const LineFacts& f, const Layout&) {
       return !f.more.empty() && f.moreAlike;
     },
     Yield::kSpan, false,
     [](const LineFacts& f, const Layout&, const std::string& q) {
       return count(static_cast<uint32_t>(f.more.size() + 1)) + " IDs are read from " + quoted(q);
     },
     "more lines of several IDs read"},
    // More numbers written as IDs.
    {     [](const LineFacts& f, const Layout&) {
       return f.noteNumberLikeId || (!f.more.empty() && !f.wordsAfter);
     },
     Yield::kId, true,
     [](const LineFacts& f, const Layout&, const std::string& q) {
       return "only " + itemText(static_cast<uint16_t>(f.id.value)) + " of " + quoted(q) +
              " is read: put one ID on each line";
     },
     "more lines of which only the first ID is read"},
    // An ID amid words, in a list whose IDs stand first on their lines.
    {     [](const LineFacts& f, const Layout& l) {
       // Not where the label before it stands before most of the list's IDs: its layout.
       return l.idsFirst && f.wordsBefore && f.wordsAfter && (l.layoutPlaces >> f.place & 1) == 0;
     },
     Yield::kId, true,
     [](const LineFacts& f, const Layout&, const std::string& q) {
       return itemText(static_cast<uint16_t>(f.id.value)) + " is read amid words: " + quoted(q) +
              "; if a note, put \"#\" first";
     },
     "more IDs read from amid words"},
    // An ID.
    {[](const LineFacts&, const Layout&) { return true; }, Yield::kId, false, nullptr, nullptr},
};

// Reads a line's tokens into its facts (readLineFacts).
class LineReader {
 public:
  LineReader(ListLexer* lexer, const Layout& layout, LineFacts* facts)
      : t_(lexer), layout_(layout), f_(facts), idSeparator_(separatorIndex(layout.separator)) {}
  void read();

 private:
  bool comment(const Lexeme& start);
  void number(Number n);
  void afterId(const Number& n);
  void restart(const Number& n);
  void unfind();
  void take(const Number& n, int field);
  // Whether a number here stands where the layout puts the ID: its field, or before any word.
  bool idPlace() const;
  // ... and whether n, standing here, is the ID.
  bool idHere(const Number& n) const;
  void opener(const Lexeme& l);

  Tokens t_;
  const Layout& layout_;
  LineFacts* f_;
  const int idSeparator_;
  int separators_[4] = {0, 0, 0, 0};
  bool atStart_ = true;     // nothing but decorations yet: blanks, wrappers, a bullet, a pipe
  int solid_ = 0;           // the tokens before this one, but blanks and an indent
  char32_t lead_ = 0;       // the first decoration: a bullet, a wrapper, a pipe
  char32_t wrapper_ = 0;    // a wrapper right before the next token
  char32_t firstSign_ = 0;  // the line's first token, where it is a wrapper
  char32_t lastSign_ = 0;   // ... and its last
  bool negative_ = false;   // a "-" right before the ID
  bool seenWord_ = false;   // a word before the ID, since the line's start or its last label
  bool anyWord_ = false;    // a word anywhere before the ID
  uint32_t wordsKey_ = 0;   // the keys of the words since the last label, hashed
  uint32_t labelKey_ = 0;   // the label's
  bool labelMark_ = false;  // a label's mark (":", "=", an arrow) after words, before the ID
  char32_t labelSign_ = 0;  // ... that mark
  // The label's key the token is the value of: 1 where it names an ID ("id": 3274, "ItemID="),
  // 2 where it names something else ("hue": 0, "map = 0"), 0 for none; whether the ID is a value
  // of the first; whether the key is a JSON object's.
  int key_ = 0;
  bool idByKey_ = false;
  bool jsonKey_ = false;
  bool idWord_ = false;          // a word that names an ID since the last key
  bool wordSinceMark_ = false;   // a word since the last label's mark or number
  char32_t lastSolidSign_ = 0;   // the wrapper that is the last token but blanks, if it is one
  bool bracketAfterLabel_ = false;
  bool inNote_ = false;     // after a note mark
  bool rangeSign_ = false;  // between the ID and the range's end
  bool doubleDash_ = false;
  bool rangeStuck_ = false;  // the range's sign right after the ID: "0725-27"
  Token before_ = Token::kEnd;  // the token before this one, blanks too
  bool afterEnd_ = false;   // after a range's end
  bool fallback_ = false;   // a number in another field than the layout's, in fallbackId_
  Number fallbackId_;
  int fallbackField_ = 0;
  bool anyNumber_ = false;  // a number written as an ID beyond doubt, before this token
  int words_ = 0;
  // The opener: 1 while what follows it is still to be seen, then 0.
  int openerPending_ = 0;
  bool closedOpener_ = false;
  Token last_ = Token::kEnd;
  char32_t lastOther_ = 0;    // the last sign, where the last token is a sign
  bool endsInOpening_ = false;
  bool idEvidence_ = false;  // a number hexadecimal beyond doubt, or a value of a key naming an ID
  bool commaAfterId_ = false;  // a "," after the ID
  bool commaLast_ = false;     // ... as the last token, but blanks
  bool commaBeforeNote_ = false;  // ... right before the token that began the note
  bool noteSeen_ = false;
  // "0x0E75, -- moss": a "," after the ID, then a note, as code parts its IDs.
  void noteAfterComma() {
    if (!inNote_ || noteSeen_) return;
    noteSeen_ = true;
    if (f_->found && commaBeforeNote_) f_->coded = true;
  }
};

bool LineReader::comment(const Lexeme& start) {
  LineFacts& f = *f_;
  const bool known =
      start.kind == Token::kNoteMark || (start.kind == Token::kSeparator && start.sign == ';') ||
      (start.kind == Token::kRangeSign && start.sign == ListLexer::kDoubleDash) ||
      (start.kind == Token::kWord && start.word.rem);
  const bool own = !known && layout_.learnt && start.kind != Token::kWord &&
                   start.kind != Token::kNumber && layout_.commentSign(start.sign);
  if (!known && !own) return false;
  f.shape = LineFacts::Shape::kComment;
  if (known) {
    f.commentMark = start.kind == Token::kNoteMark ? (start.sign == '#' ? "#" : "//")
                    : start.kind == Token::kSeparator ? ";"
                    : start.kind == Token::kWord      ? "REM"
                                                      : "--";
  }
  f.ownComment = own;
  f.commentSign = own ? start.sign : 0;
  t_.take();
  // "#" and a word right after it: a directive ("#define OAK 0x0CCA"), a comment but where the
  // list's lines that hold IDs are all such (Layout::directives): then the sign begins the line.
  if (start.kind == Token::kNoteMark && start.sign == '#' && t_.peek().kind == Token::kWord &&
      t_.peek().word.letterFirst) {
    f.directive = true;
    if (layout_.directives) {
      f.shape = LineFacts::Shape::kPunctuation;
      f.commentMark = "";
      lead_ = '#';
      return false;
    }
  }
  while (t_.peek().kind == Token::kBlank || t_.peek().kind == Token::kWrapper ||
         (own && t_.peek().sign == start.sign && t_.peek().kind != Token::kNumber)) {
    t_.take();
  }
  f.commentedNumber = t_.peek().kind == Token::kNumber && strong(t_.peek().number);
  if (!layout_.learnt) {  // the layout's evidence: a comment that says "decimal" or "dec"
    for (;;) {
      const Lexeme& l = t_.take();
      if (l.kind == Token::kEnd) break;
      if ((l.kind == Token::kWord && l.word.decimal) ||
          (l.kind == Token::kNumber && decWord(l.number))) {
        f.decimalWord = true;
      }
      if (l.kind == Token::kNumber && strong(l.number)) f.commentHoldsNumber = true;
    }
  }
  if (own) {
    for (;;) {
      const Lexeme& l = t_.take();
      if (l.kind == Token::kEnd) break;
      if (l.kind == Token::kNumber && strong(l.number) &&
          (idLike(l.number, layout_) || hexadecimal(l.number))) {
        f.commentHoldsId = true;
      }
    }
  }
  return true;
}

// The evidence of the list's own comment marks: the sign that begins the line, and whether a
// word or a number comes first after it.
void LineReader::opener(const Lexeme& l) {
  if (openerPending_ == 0) return;
  switch (l.kind) {
    case Token::kBlank:
    case Token::kWrapper:
      return;
    case Token::kWord:
      f_->openerWords = true;
      break;
    case Token::kNumber:
      (strong(l.number) ? f_->openerNumber : f_->openerWords) = true;
      break;
    default:
      if (l.sign == f_->opener) return;  // "::", "''"
      break;
  }
  openerPending_ = 0;
}

void LineReader::read() {
  LineFacts& f = *f_;
  while (t_.peekSolid().kind == Token::kSeparator && t_.peek().sign == '\t') t_.take();  // indent
  const Lexeme start = t_.peekSolid();
  if (start.kind == Token::kEnd) return;
  // A comment: "#", "//", ";", "--" or "REM" first, or a sign that begins the list's comments.
  if (comment(start)) return;
  f.shape = LineFacts::Shape::kPunctuation;
  // A sign a comment may begin with is one an editor shows.
  if ((start.kind == Token::kOther || start.kind == Token::kWrapper ||
       (start.kind == Token::kRangeSign && start.sign != ListLexer::kDoubleDash)) &&
      start.sign < ListText::kRawByte && !isInvisible(start.sign)) {
    f.opener = start.sign;
    openerPending_ = 1;
  }
  if (start.kind == Token::kWrapper) firstSign_ = start.sign;
  bool onlyComments = true;  // block comments and blanks alone, so far
  const char* blockMark = "";
  Token previous = Token::kEnd;  // the token before this one, blanks too
  for (;;) {
    const Lexeme& l = t_.take();
    if (l.kind == Token::kEnd) break;
    if (openerPending_ != 0) opener(l);
    if (l.kind != Token::kBlank) {
      noteAfterComma();
      commaBeforeNote_ = commaLast_;  // where this token begins the note
      if (l.kind != Token::kRangeSign || l.sign != ListLexer::kDoubleDash) commaLast_ = false;
      endsInOpening_ = l.kind == Token::kWrapper && opening(l.sign);
      if (!endsInOpening_) {  // the token before brackets that open stays the last one
        last_ = l.kind;
        lastOther_ = l.kind == Token::kOther ? l.sign : 0;
      }
      lastSign_ = l.kind == Token::kWrapper ? l.sign : 0;
      // A bracket that opens the line and closes on it, or a quote that closes right after a
      // word or number: a wrapper, no comment mark.
      const bool afterText = previous == Token::kWord || previous == Token::kNumber;
      if (f.opener != 0 && l.kind == Token::kWrapper &&
          (l.sign == closerOf(f.opener) ||
           (l.sign == f.opener && closerOf(l.sign) == 0 && afterText &&
            t_.peek().kind != Token::kWord && t_.peek().kind != Token::kNumber))) {
        closedOpener_ = true;
      }
      if (l.kind != Token::kComment) onlyComments = false;
    }
    before_ = previous;
    previous = l.kind;
    if (l.kind != Token::kBlank && l.kind != Token::kOther) {
      lastSolidSign_ = l.kind == Token::kWrapper ? l.sign : 0;
    }
    switch (l.kind) {
      case Token::kEnd:
      case Token::kBlank:
        continue;
      case Token::kComment:
        if (l.struck) f.struck = true;
        if (onlyComments) blockMark = l.mark;
        if (f.found || !l.closed) inNote_ = true;  // after the ID a note; unclosed, the rest
        continue;
      case Token::kWrapper:
        if (l.sign == ListLexer::kBox || l.sign == ListLexer::kTicked) {
          f.box = l.sign == ListLexer::kBox ? 1 : 2;
        }
        if (atStart_ && lead_ == 0) lead_ = l.sign;
        // "0x0CA0)": code brackets its IDs.
        if (f.found && (l.sign == ')' || l.sign == ']' || l.sign == '}')) f.coded = true;
        if (!f.found && labelMark_ && opening(l.sign)) bracketAfterLabel_ = true;
        ++solid_;
        wrapper_ = l.sign;
        continue;
      case Token::kSeparator: {
        ++solid_;
        wrapper_ = 0;
        if (atStart_ && (l.sign == '|' || l.sign == '\t')) {  // a table's pipe, an indent
          if (lead_ == 0 && l.sign == '|') lead_ = '|';
          continue;
        }
        const int index = separatorIndex(l.sign);
        if (index >= 0) ++separators_[index];
        // "0x0CCA, 0x0CCB" or "0x0CCA," at the line's end, as code parts its IDs; not a cell
        // of words after it ("0CCA,oak").
        if (f.found && l.sign == ',') commaAfterId_ = commaLast_ = true;
        continue;
      }
      case Token::kNoteMark:
        ++solid_;
        wrapper_ = 0;
        // "Item #0CCE": a "#" right before a number, after words, is a number sign.
        if (!f.found && l.sign == '#' && anyWord_ && t_.peek().kind == Token::kNumber) continue;
        inNote_ = true;
        continue;
      case Token::kOther:
        ++solid_;
        wrapper_ = 0;
        if (atStart_ && l.sign == '+' && t_.peek().kind == Token::kBlank) {  // a bullet
          if (lead_ == 0) lead_ = '+';
          continue;
        }
        if (!inNote_ && (l.sign == ':' || l.sign == '=' || l.sign == ListLexer::kArrow)) {
          // Letters A to F alone in a label are words of it: "bad fence: 0x0851".
          if (f.found && f.id.lettersAlone() && f.more.empty() && !f.range && !rangeSign_ &&
              !idByKey_) {
            unfind();
          }
          // A label's key: whether its words name an ID ("ID:", "item_id =", "graphic"); a
          // JSON object's key too (quoted words and a ":"), whose number is a JSON number.
          jsonKey_ = l.sign == ':' && lastSolidSign_ == '"';
          key_ = idWord_ ? 1 : wordSinceMark_ ? 2 : 0;
          idWord_ = wordSinceMark_ = false;
        }
        if (!f.found && !inNote_ &&
            (l.sign == ':' || l.sign == '=' || l.sign == ListLexer::kArrow)) {
          // What came before was a label: "Trees: 0CCA", "ids = [...]", "fence -> 0E75".
          if (seenWord_) {
            labelMark_ = true;
            labelKey_ = wordsKey_;
            labelSign_ = l.sign;
          }
          seenWord_ = false;
          wordsKey_ = 0;
          continue;
        }
        if (f.found && !inNote_ && f.wordsAfter && (l.sign == ':' || l.sign == '=')) {
          // A label after the ID: its values are another group's IDs, or its own (afterId).
          f.labelAfter = true;
          f.wordsAfter = false;
          continue;
        }
        if (f.found) f.moreAlike = false;  // "0CCA:0CD8", "1A2/1A3": not a list of IDs
        // Before the ID, a sign other than a "+" right before it is no decoration: "/1a2".
        if (!f.found && !(l.sign == '+' && t_.peek().kind == Token::kNumber)) seenWord_ = true;
        atStart_ = false;
        continue;
      case Token::kRangeSign:
        ++solid_;
        wrapper_ = 0;
        // A bullet: a sign and a blank, or a dash right before a number written as an ID is
        // (three digits and more, or a notation: "-0cd3"), as IDs are never negative.
        if (atStart_ && l.sign != ListLexer::kDoubleDash &&
            (t_.peek().kind == Token::kBlank ||
             ((l.sign == '-' || l.sign == 0x2212) && t_.peek().kind == Token::kNumber &&
              (t_.peek().number.digits >= 3 || t_.peek().number.notation != Notation::kPlain)))) {
          if (lead_ == 0) lead_ = l.sign == 0x2212 ? '-' : l.sign;
          continue;
        }
        if (!f.found && !inNote_) {
          // A "-" right before the ID makes it negative; any other sign is no decoration.
          negative_ = l.sign == '-' && t_.peek().kind == Token::kNumber;
          seenWord_ = seenWord_ || !negative_;
          continue;
        }
        atStart_ = false;
        // "--" after more IDs, a range or words is a note's mark: "0CCA, 0CCB, -- oaks".
        if (f.found && l.sign == ListLexer::kDoubleDash &&
            (!f.more.empty() || afterEnd_ || f.wordsAfter)) {
          inNote_ = true;
          continue;
        }
        if (f.found && !inNote_ && !rangeSign_ && !afterEnd_ && f.more.empty() && !f.wordsAfter) {
          rangeSign_ = true;
          doubleDash_ = l.sign == ListLexer::kDoubleDash;
          rangeStuck_ = before_ == Token::kNumber;
        }
        continue;
      case Token::kWord:
        ++solid_;
        wrapper_ = 0;
        f.shape = LineFacts::Shape::kContent;
        atStart_ = false;
        ++words_;
        if (l.word.decimal) f.decimalWord = true;
        if (l.word.id) idWord_ = true;
        // Words as the value of a label that names no ID ("name: oak"), in a list whose IDs
        // stand after labels: that label's, as a number would be.
        if (!inNote_ && !f.found && key_ == 2 && !wordSinceMark_ && layout_.labelled) {
          f.ownValue = true;
        }
        if (!inNote_) wordSinceMark_ = true;
        if (l.word.id) {
          for (int k = 0; k < 4; ++k) {
            if (f.idCell[k] < 0) f.idCell[k] = separators_[k];
          }
        }
        if (inNote_) continue;
        if (!f.found) {
          if (l.word.letterForDigit != 0 && f.letterForDigit == 0) {
            f.letterForDigit = l.word.letterForDigit;
            f.meant = l.word.meant;
            f.meantNotation = l.word.meantNotation;
          }
          seenWord_ = true;
          anyWord_ = true;
          wordsKey_ = mix(wordsKey_, l.word.key);
          continue;
        }
        if (l.word.range && !rangeSign_ && !afterEnd_ && f.more.empty() && !f.wordsAfter) {
          rangeSign_ = true;
          continue;
        }
        if (rangeSign_ && !f.range) {  // "0CCA -- see 0CCB", "0CCA - tree": a note, no range
          rangeSign_ = false;
          if (doubleDash_) inNote_ = true;
        }
        if (afterEnd_ && doubleDash_) {  // "-- 2 trees": a note, not a range
          f.range = false;
          doubleDash_ = false;
          noteNumber(&f, f.rangeEnd, layout_);
        }
        f.wordsAfter = true;
        continue;
      case Token::kJoined:  // a date, a time, a version: no ID, as words are
        ++solid_;
        wrapper_ = 0;
        f.shape = LineFacts::Shape::kContent;
        atStart_ = false;
        f.joined = true;
        if (inNote_) continue;
        if (!f.found) {
          seenWord_ = true;
          anyWord_ = true;
        } else {
          f.wordsAfter = true;
        }
        continue;
      case Token::kScientific:
      case Token::kFraction:
        ++solid_;
        wrapper_ = 0;
        f.shape = LineFacts::Shape::kContent;
        atStart_ = false;
        // A fraction that is the value of a label that names something else is that label's,
        // as a version is: version="1.0".
        if (l.kind == Token::kFraction && key_ == 2 && !f.found && !inNote_) {
          f.joined = true;
          ++words_;
          continue;
        }
        if (!f.found && !inNote_ && idPlace()) {
          (l.kind == Token::kScientific ? f.spreadsheet : f.notInteger) = true;
          if (!anyNumber_) {  // the layout's evidence of where IDs stand
            anyNumber_ = true;
            for (int k = 0; k < 4; ++k) f.fieldOfNumber[k] = separators_[k];
            f.wordBeforeNumber = seenWord_;
          }
        }
        continue;
      case Token::kNumber:
        number(l.number);
        ++solid_;
        wrapper_ = 0;
        continue;
    }
  }
  if (!f.found && fallback_) {
    f.found = true;
    f.otherField = true;
    f.id = fallbackId_;
    f.field = fallbackField_;
  }
  // A number written as the list's IDs are, or hexadecimal beyond doubt, where no ID stands
  // ("Graphic 0x0CCA" among "ItemID: 0CCB"): the line's ID after all, departing from the layout.
  if (!f.found && f.stray && layout_.learnt &&
      (hexadecimal(f.strayNumber) || idLike(f.strayNumber, layout_))) {
    f.found = true;
    f.id = f.strayNumber;
    f.strayRead = true;
  }
  // A label after the ID that no ID follows was words of its note: "A: array[0..2] of Word =".
  if (f.labelAfter && f.more.empty()) f.wordsAfter = true;
  // Numbers after words, where what follows the ID is no run of IDs: in a note, counts, unless
  // written as the list's IDs are.
  if (f.wordsAfter && !f.moreAlike) {
    for (const Number& n : f.more) {
      noteNumber(&f, n, layout_);
    }
  }
  if (f.directive && !f.found && !anyNumber_) {  // "#endif": a directive of no ID, as a comment
    f.shape = LineFacts::Shape::kComment;
    f.commentMark = "#";
  }
  if (f.shape == LineFacts::Shape::kPunctuation && onlyComments && *blockMark != '\0') {
    f.shape = LineFacts::Shape::kComment;  // a block comment alone
    f.commentMark = blockMark;
  }
  // A line that holds an ID beyond doubt (hexadecimal beyond doubt, or a label's that names an
  // ID) is one of the lines that hold IDs, whatever comes first after its sign ("- [x] 0x0CCA",
  // "<item id="1201">"): a sign that begins most of them is the list's format, a bullet or a
  // tag, not its comment mark.
  if (idEvidence_) {
    f.openerNumber = true;
    f.openerWords = false;
  }
  if ((closedOpener_ && !idEvidence_) || f.shape == LineFacts::Shape::kComment) f.opener = 0;
  noteAfterComma();
  if (f.found && commaLast_ && !f.wordsAfter) f.coded = true;
  for (int k = 0; k < 4; ++k) f.separators[k] = separators_[k];
  f.endsWithColon = last_ == Token::kOther && lastOther_ == ':';
  f.endsOpen = endsInOpening_ && words_ > 0;
  f.section = firstSign_ == '[' && lastSign_ == ']' && words_ > 0 && !anyNumber_ && !f.found;
  f.joined = f.joined && words_ > 0;  // a title or a log's line; a date alone may be IDs
  f.bracketed = closerOf(firstSign_) != 0 && lastSign_ == closerOf(firstSign_);
}

bool LineReader::idPlace() const {
  if (!layout_.learnt || layout_.idField < 0) return true;
  if (idSeparator_ >= 0) return separators_[idSeparator_] == layout_.idField;
  return !seenWord_;
}

bool LineReader::idHere(const Number& n) const {
  if (!layout_.learnt || layout_.idField < 0) return strong(n) || !seenWord_;
  // Without fields, the ID stands first, or is the number written as the list's IDs are after
  // words: a label.
  return idPlace() || (idSeparator_ < 0 && anyWord_ && idLike(n, layout_));
}

void LineReader::take(const Number& n, int field) {
  LineFacts& f = *f_;
  f.found = true;
  f.id = n;
  f.field = field;
  f.notInteger = negative_;
  f.firstOnLine = solid_ == 0;
  f.labelled = labelMark_;
  f.wordsBefore = anyWord_;
  f.jsonNumber = jsonKey_ && key_ != 0 && wrapper_ != '"' && n.digitsAlone();
  wordSinceMark_ = idWord_ = false;  // a label is the words between its value and the last one
  f.opensGroup = bracketAfterLabel_;
  // Code writes an ID quoted or bracketed, or as a value after "=", and markup right after a
  // tag ("<li>0x0CCA").
  f.coded = f.coded || wrapper_ == '"' || wrapper_ == '\'' || wrapper_ == '(' ||
            wrapper_ == '[' || wrapper_ == '{' || labelSign_ == '=' ||
            (wrapper_ == '>' && before_ == Token::kWrapper);
  f.place = placeOf(lead_, wrapper_, labelMark_ ? labelKey_ : anyWord_ ? 1 : 0);
}

void LineReader::number(Number n) {
  LineFacts& f = *f_;
  n.value = valueOf(n, layout_);
  f.shape = LineFacts::Shape::kContent;
  const bool wasAtStart = atStart_;
  atStart_ = false;
  if (decWord(n)) f.decimalWord = true;
  if (wasAtStart && !f.found && n.digitsAlone() && t_.peek().kind != Token::kBlank &&
      (t_.peek().sign == '.' || t_.peek().sign == ')') &&
      (t_.peek().kind == Token::kOther || t_.peek().kind == Token::kWrapper)) {
    // "1. " or "2) ": perhaps the line's number in a numbered list.
    const Lexeme& mark = t_.take();
    if (t_.peek().kind == Token::kBlank) {
      f.numberedItem = true;
      f.itemNumber = n.decimalValue;
      if (layout_.numbered || !layout_.learnt) {  // in the layout's evidence, too
        atStart_ = true;
        solid_ = -1;  // the number and its mark are no part of the line's text
        return;
      }
    }
    last_ = mark.kind;
    lastOther_ = mark.kind == Token::kOther ? mark.sign : 0;
  }
  // In a JSON object, the value of a key that names an ID is the ID, before and after other
  // keys' values, which are theirs.
  // So in any line of labelled values ("ID: 0x0CCA  Hue: 0"), but where the ID stands first on
  // its line: what follows it is its note.
  if (key_ == 2 && idByKey_) return;
  if (key_ == 1 && f.found && !idByKey_ && !inNote_ && !f.firstOnLine) {
    restart(n);
    idByKey_ = true;
    return;
  }
  // Letters A to F alone after the ID are a word of its note ("0E75 bed of moss"), but the end
  // of a range written as its first ID is, or in upper case ("0000-FFFF").
  const bool rangeEnd = rangeSign_ && !f.range && !afterEnd_ &&
                        (n.digits == f.id.digits || (n.upper && !n.lower));
  if (writtenAsWord(n, layout_) || (f.found && n.lettersAlone() && !rangeEnd)) {
    if (!f.found && !inNote_) {
      seenWord_ = true;
      anyWord_ = true;
    }
    if (f.found && !inNote_) f.wordsAfter = true;
    ++words_;
    return;
  }
  if (!inNote_ && (hexadecimal(n) || key_ == 1)) idEvidence_ = true;
  // Before the ID, the value of a label that names something else ("map = 0", "x: 12"),
  // written unlike the list's IDs, is that label's and no number of the list; so one or two
  // decimal digits while the list's style is yet to be learnt.
  if (!f.found && !inNote_ && key_ == 2 &&
      (layout_.learnt ? !idLike(n, layout_) && !hexadecimal(n)
                      : n.digitsAlone() && n.digits <= 2)) {
    ++words_;
    f.ownValue = true;
    return;
  }
  if (!inNote_ && strong(n)) {
    for (int k = 0; k < 4 && separators_[k] < 16; ++k) {
      f.numberFields[k] |= static_cast<uint16_t>(1u << separators_[k]);
      if (hexadecimal(n)) f.hexFields[k] |= static_cast<uint16_t>(1u << separators_[k]);
    }
  }
  if (!anyNumber_ && strong(n)) {
    anyNumber_ = true;
    for (int k = 0; k < 4; ++k) f.fieldOfNumber[k] = separators_[k];
    f.wordBeforeNumber = seenWord_;
  }
  if (!f.found) {
    if (inNote_) return;
    const int field = idSeparator_ >= 0 ? separators_[idSeparator_] : 0;
    if (idHere(n)) {
      take(n, field);
      idByKey_ = key_ == 1;
      if (n.lettersAlone()) {  // perhaps a word: an ID written as the list's may follow
        seenWord_ = true;
        anyWord_ = true;
        wordSinceMark_ = true;
      }
    } else if (idSeparator_ >= 0 && !fallback_ && strong(n)) {
      fallback_ = true;
      fallbackId_ = n;
      fallbackField_ = field;
    } else if (idSeparator_ < 0 && strong(n) && !f.stray) {
      f.stray = true;
      f.strayNumber = n;
    }
    return;
  }
  afterId(n);
}

// The ID is n after all, what came before it its label.
void LineReader::restart(const Number& n) {
  LineFacts& f = *f_;
  f.wordsAfter = false;
  f.more.clear();
  f.moreAlike = true;
  f.labelAfter = false;
  f.noteNumberLikeId = false;
  f.decimalForm = false;
  f.hexForm = false;
  afterEnd_ = doubleDash_ = rangeSign_ = false;
  f.range = false;
  solid_ = std::max(solid_, 1);
  anyWord_ = true;
  take(n, idSeparator_ >= 0 ? separators_[idSeparator_] : 0);
  f.labelled = true;
}

// The ID was a word of a label after all: "bad fence: 0x0851".
void LineReader::unfind() {
  LineFacts& f = *f_;
  f.found = false;
  f.wordsAfter = false;
  f.labelAfter = false;
  f.moreAlike = true;
  f.noteNumberLikeId = false;
  idByKey_ = false;
  seenWord_ = anyWord_ = wordSinceMark_ = true;
}

void LineReader::afterId(const Number& n) {
  LineFacts& f = *f_;
  wordSinceMark_ = idWord_ = false;
  // After the ID: the same value written the other way, a range's end, more IDs, a note's.
  const Number& id = f.id;
  if (id.digitsAlone() && id.decimalValue != id.value && n.value == id.decimalValue &&
      !n.digitsAlone()) {
    f.hexForm = true;
    f.hex = n;
    return;
  }
  if (n.digitsAlone() && n.decimalValue == id.value && n.decimalValue != n.value) {
    f.decimalForm = true;
    return;
  }
  if (id.digitsAlone() && id.decimalValue != id.value && n.value == id.decimalValue) {
    f.hexForm = true;  // "3274 0CCA": digits alone both, the second a hexadecimal form
    f.hex = n;
    return;
  }
  if (inNote_) return;
  // Without fields, or in the ID's field, the ID is the first number written as the list's IDs
  // are: "dead tree = 0CCA", "3 trees 0CCA", "dc.w $0CCA". What came before is its label.
  const bool better = layout_.learnt ? idLike(n, layout_) && !idLike(id, layout_)
                                     : strong(n) && !strong(id);
  const bool sameField = idSeparator_ < 0 || separators_[idSeparator_] == f.field;
  if (sameField && better && !f.range && !rangeSign_) {
    restart(n);
    return;
  }
  if (rangeSign_ && !f.range && !afterEnd_) {
    f.range = true;
    f.rangeEnd = n;
    afterEnd_ = true;
    // A shortened end, right after the sign: its digits replace the first ID's last ones
    // ("0725-27", "0x0D29-2F").
    if (rangeStuck_ && before_ == Token::kRangeSign && n.notation == Notation::kPlain &&
        n.digits < id.digits && id.value <= 0xFFFF) {
      f.rangeEnd = shortenedEnd(id, n, layout_);
      f.shortEnd = true;
    }
    return;
  }
  // In a list of fields, a number of another field is that field's: a count, a coordinate. Not
  // so where the list has no heading and it is written as the list's IDs are: a grid of IDs.
  if (idSeparator_ >= 0 && separators_[idSeparator_] != f.field &&
      ((!asListWrites(n, layout_) && !hexadecimal(n)) || layout_.headingLine != 0)) {
    return;
  }
  // A label's values after an ID that stands first on its line are its note ("0x0CE3 palm
  // x=1234"), but where they are written as the list's IDs and hexadecimal beyond doubt.
  if (f.labelAfter && f.firstOnLine &&
      !(hexadecimal(n) && (!layout_.learnt || idLike(n, layout_)))) {
    return;
  }
  // The IDs after the ID run to a note: to words or a note mark. A number among them not
  // written as they are (a count: "0CCA 3 trees") makes the line no run of IDs.
  if (!f.wordsAfter && !afterEnd_) {
    if (commaAfterId_) f.coded = true;
    f.moreAlike = f.moreAlike && alike(id, n) && !departs(n, layout_);
    f.more.push_back(n);
    return;
  }
  noteNumber(&f, n, layout_);
}

}  // namespace

const LineKind* lineKinds(size_t* count) {
  *count = sizeof kKinds / sizeof kKinds[0];
  return kKinds;
}

size_t kindOf(const LineFacts& facts, const Layout& layout) {
  size_t k = 0;
  while (!kKinds[k].holds(facts, layout)) ++k;  // the last row always holds
  return k;
}

void idsOf(const LineFacts& f, Yield yield, const Layout& layout,
           std::vector<std::pair<uint16_t, int32_t>>* ids) {
  ids->clear();
  if (yield == Yield::kNone) return;
  if (yield == Yield::kHexForm) {
    ids->push_back({static_cast<uint16_t>(f.hex.value), DeletionList::kNoDecimalReading});
    return;
  }
  // A range's end with a letter or a notation says its first ID is hexadecimal too; in a list
  // read as decimal, an ID has no other reading.
  const bool hexRange = f.range && !f.rangeEnd.digitsAlone();
  const bool noReading = layout.decimal || f.decimalForm || hexRange;
  ids->push_back({static_cast<uint16_t>(f.id.value),
                  noReading ? DeletionList::kNoDecimalReading : decimalReadingOf(f.id)});
  if (yield != Yield::kSpan) return;
  if (f.range) {
    const bool decimal = !layout.decimal && f.id.digitsAlone() && f.rangeEnd.digitsAlone();
    for (uint32_t id = f.id.value + 1; id <= f.rangeEnd.value; ++id) {
      ids->push_back({static_cast<uint16_t>(id),
                      decimal ? decimalReadingOf(id) : DeletionList::kNoDecimalReading});
    }
    return;
  }
  for (const Number& n : f.more) {
    ids->push_back({static_cast<uint16_t>(n.value),
                    layout.decimal ? DeletionList::kNoDecimalReading : decimalReadingOf(n)});
  }
}

std::string layoutWords(const Layout& layout) {
  if (layout.idField > 0) {
    return "the IDs are read from the " + ordinal(layout.idField) +
           " field of each line, fields parted by " + separatorName(layout.separator);
  }
  if (layout.idField < 0) return "the IDs are read after the words that begin each line";
  if (layout.numbered) {
    return "the numbers that begin the lines (\"1. \") are read as the list's numbering, not as"
           " IDs";
  }
  return std::string();
}

std::string decimalWords(const Layout& layout) {
  if (!layout.decimal) return std::string();
  if (layout.byHeading) return "the list's IDs are read as decimal numbers, as its heading says";
  if (layout.byJson) return "the list's IDs are read as decimal numbers, as JSON writes numbers";
  return "the list's IDs are read as decimal numbers, as " + std::to_string(layout.decimalShown) +
         " is above FFFF in hexadecimal";
}

std::string groupWords(const std::string& quote, uint64_t ids) {
  return quoted(quote) + " heads another group of IDs; its " + std::to_string(ids) +
         (ids == 1 ? " ID is" : " IDs are") + " read too";
}

void readLineFacts(ListLexer* lexer, const Layout& layout, LineFacts* facts) {
  LineReader(lexer, layout, facts).read();
}

void plainLineFacts(const Number& id, uint64_t line, const Layout& layout, LineFacts* f) {
  f->shape = LineFacts::Shape::kContent;
  f->found = true;
  f->id = id;
  f->id.value = valueOf(id, layout);
  if (layout.learnt && layout.separator != 0 && layout.idField != 0) {
    f->otherField = true;  // read where the ID's field holds none
  } else {
    f->firstOnLine = true;
    f->place = placeOf(0, 0, 0);
  }
  for (int k = 0; k < 4; ++k) {
    f->fieldOfNumber[k] = 0;
    f->numberFields[k] = 1;
    f->hexFields[k] = hexadecimal(id) ? 1 : 0;
  }
  f->line = line;
}

// Whether an ID of decimal digits alone passes FFFF as hexadecimal, but not 65535 as decimal.
bool overHex(const Number& n) {
  return n.notation == Notation::kPlain && !n.lower && !n.upper && n.value > 0xFFFF &&
         n.decimalValue <= 0xFFFF;
}

void LayoutEvidence::add(uint64_t lineNumber, const LineFacts& f) {
  // What the order of the lines tells.
  if (f.opener != 0 && (f.openerWords || f.openerNumber)) {
    for (Opener& o : openers_) {
      if (o.sign != 0 && o.sign != f.opener) continue;
      o.sign = f.opener;
      ++(f.openerWords ? o.words : o.numbers);
      break;
    }
  }
  // A line before the first ID, a comment's too, that says "decimal" and holds no number.
  if (f.decimalWord && f.fieldOfNumber[0] < 0 && !anyId_ && decimalHeading_ == 0) {
    decimalHeading_ = lineNumber;
  }
  if (f.shape == LineFacts::Shape::kContent) {
    const bool hasNumber = f.fieldOfNumber[0] >= 0;
    if (firstContent_ == 0) {
      firstContent_ = lineNumber;
      firstContentHasNumber_ = hasNumber;
      if (!hasNumber && !f.bracketed && f.letterForDigit == 0) {
        std::copy(f.idCell, f.idCell + 4, headingIdCell_);
        std::copy(f.separators, f.separators + 4, headingSeparators_);
      }
    }

    if (f.numberedItem) {
      ++numberedLines_;
      if (f.itemNumber == numbered_ + 1) ++numbered_;
    }
    if (hasNumber) anyId_ = true;
    if (f.found && f.jsonNumber && firstJsonLine_ == 0) firstJsonLine_ = lineNumber;
    if (hasNumber && f.found && overHex(f.id) && overHexLine_ == 0) {
      overHexLine_ = lineNumber;
      overHexValue_ = f.id.decimalValue;
    }
  }
  count(f, 1);
}

void LayoutEvidence::count(const LineFacts& f, uint64_t times) {
  if (f.shape == LineFacts::Shape::kComment && f.commentedNumber) commentIds_ += times;
  if (f.shape == LineFacts::Shape::kComment && f.commentHoldsNumber) {
    commentNumbers_ += times;
    if (f.directive) directiveNumbers_ += times;
  }
  if (f.shape != LineFacts::Shape::kContent) return;
  contentLines_ += times;
  if (f.fieldOfNumber[0] < 0) return;
  idLines_ += times;
  for (int k = 0; k < 4; ++k) {
    separatorCounts_[k][std::min(f.separators[k], kMaxCount - 1)] += times;
    fields_[k][std::min(f.fieldOfNumber[k], kMaxField - 1)] += times;
    for (unsigned bits = f.hexFields[k], field = 0; bits != 0; bits >>= 1, ++field) {
      hexFields_[k][field] += (bits & 1) * times;
    }
    for (unsigned bits = f.numberFields[k], field = 0; bits != 0; bits >>= 1, ++field) {
      numberFields_[k][field] += (bits & 1) * times;
    }
  }
  if (f.wordBeforeNumber) wordFirst_ += times;
  if (f.found && f.labelled) labelled_ += times;
  if (f.coded) {
    coded_ += times;
    codedIds_ += times * (1 + f.more.size());
  }
  if (f.box != 0) boxes_[f.box - 1] += times;
  if (f.found && strong(f.id)) {
    // Every ID of the line is evidence of how the list writes them: its further IDs written
    // alike too ("0x0CCA", "0x0CCB"; not the count of "0CCA, 3").
    const int after = f.wordBeforeNumber ? 1 : 0;
    for (size_t i = 0; i <= f.more.size(); ++i) {
      const Number& n = i == 0 ? f.id : f.more[i - 1];
      if (!strong(n) || (i > 0 && !alike(f.id, n))) continue;
      withDigit_[after] += times;
      notations_[after][static_cast<int>(n.notation)] += times;
      digits_[after][std::min<uint32_t>(n.digits, kMaxCount - 1)] += times;
    }
    uint32_t& place = places_[f.place % kPlaces][static_cast<int>(f.id.notation)]
                             [std::min<uint32_t>(f.id.digits, kMaxDigits - 1)][hexadecimal(f.id)];
    place = static_cast<uint32_t>(std::min<uint64_t>(place + times, UINT32_MAX));
    if (f.id.notation == Notation::kPlain && !f.id.lower && !f.id.upper) {
      digitsAlone_ += times;
      if (f.jsonNumber) jsonNumbers_ += times;
      if (overHex(f.id)) {
        overHex_ += times;
      } else if (f.id.value > 0xFFFF) {
        overBoth_ += times;
      }
    } else {
      notDigitsAlone_ += times;
    }
  }
}

Layout LayoutEvidence::layout() {
  // The plain lines' counts, by their forms.
  Layout unknown;
  unknown.learnt = false;
  unknown.idField = -1;
  for (const auto& form : forms_) {
    LineFacts facts;
    plainLineFacts(form.first, 0, unknown, &facts);
    count(facts, form.second);
  }
  forms_.clear();
  std::fill(std::begin(formSlots_), std::end(formSlots_), 0);
  Layout layout;
  layout.idsWithDigits = withDigit_[0] + withDigit_[1] > 0;
  layout.commentedIds = idLines_ == 0 && commentIds_ > 0;
  // No line but comments holds a number, and each that does begins with "#" and a word: the
  // lines begin with directives ("#define OAK 0x0CCA"), and "#" begins no comment.
  layout.directives = idLines_ == 0 && directiveNumbers_ > 0 && directiveNumbers_ == commentNumbers_;
  if (layout.directives) layout.commentedIds = false;
  layout.numbered = numbered_ >= 2 && numbered_ * 2 >= numberedLines_;
  layout.boxesMixed = boxes_[0] > 0 && boxes_[1] > 0;
  auto modal = [](const uint64_t* counts, int n, int from) {
    int best = from;
    for (int i = from; i < n; ++i) {
      if (counts[i] > counts[best]) best = i;
    }
    return best;
  };
  // The separator: the one that stands as many times on most lines that hold a number, on two of
  // them and half of them at least (a tab first, then ";", ",", "|", where they tie); the ID's
  // field under it: the one a heading's cell names, or else the one that holds a number
  // hexadecimal beyond doubt on most lines, or else the first number on most lines.
  uint64_t bestLines = 0;
  for (int k = 0; k < 4; ++k) {
    const int times = modal(separatorCounts_[k], kMaxCount, 1);
    const uint64_t lines = separatorCounts_[k][times];
    if (lines * 2 < idLines_ || lines < 2 || lines <= bestLines) continue;
    bestLines = lines;
    layout.separator = kSeparators[k];
    const int cell = headingIdCell_[k];
    const int hexField = modal(hexFields_[k], kMaxField, 0);
    if (!firstContentHasNumber_ && cell >= 0 && cell < kMaxField &&
        numberFields_[k][cell] * 2 >= idLines_) {
      layout.idField = cell;
      layout.idHeading = true;
    } else if (hexFields_[k][hexField] * 2 >= idLines_ && hexFields_[k][hexField] > 0) {
      layout.idField = hexField;
    } else {
      layout.idField = modal(fields_[k], kMaxField, 0);
    }
  }
  if (layout.separator == 0 && wordFirst_ * 2 > idLines_ && wordFirst_ >= 2) layout.idField = -1;
  // Without fields, IDs stand first on their lines (after a bullet) where three lines and more,
  // and most lines that hold one, have no word before it.
  layout.idsFirst = layout.separator == 0 && layout.idField == 0 && idLines_ - wordFirst_ >= 3 &&
                    wordFirst_ * 2 < idLines_;
  // Written as code: most lines that hold a number, and two IDs and more, are written as code
  // writes them.
  layout.code = codedIds_ >= 2 && coded_ * 2 > idLines_;
  layout.labelled = labelled_ >= 2 && labelled_ * 2 > idLines_;
  // A heading is cells: its line holds the separator ("Name,ID"; not "ids = [", nor words in
  // brackets: "{ trees, bushes }", nor an ID with a letter for a digit: "O1A2;rock").
  if (layout.separator != 0 && !firstContentHasNumber_ &&
      headingSeparators_[separatorIndex(layout.separator)] > 0) {
    layout.headingLine = firstContent_;
  }
  // How the IDs are written: as the numbers where the layout puts them, first on their lines or
  // after words (in a field, either), most often are.
  uint64_t withDigit = 0, notations[kNotations] = {}, digitCounts[kMaxCount] = {};
  for (int at = 0; at < 2; ++at) {
    if (layout.separator == 0 && at != (layout.idField < 0 ? 1 : 0)) continue;
    withDigit += withDigit_[at];
    for (int k = 0; k < kNotations; ++k) notations[k] += notations_[at][k];
    for (int k = 0; k < kMaxCount; ++k) digitCounts[k] += digits_[at][k];
  }
  layout.notation = static_cast<Notation>(modal(notations, kNotations, 0));
  layout.digits = withDigit == 0 ? 0 : static_cast<uint32_t>(modal(digitCounts, kMaxCount, 1));
  // More than 4 digits is a house style only where two IDs and more are written so.
  if (layout.digits > 4 && digitCounts[layout.digits] < 2) layout.digits = 4;
  // A style: that of three IDs and more, and of more than half of them.
  auto kept = [&](uint64_t n) { return n >= 3 && n * 2 > withDigit; };
  layout.notationKept = kept(notations[static_cast<int>(layout.notation)]);
  // Numbers of one or two digits read the same in decimal and are no house style.
  layout.digitsKept = layout.digits >= 3 && kept(digitCounts[layout.digits]);
  // The list's own comment marks: signs that begin a line of words, and that stand right before
  // a number on fewer than half of the lines that hold one; no bracket that opens, which opens
  // a structure ("{"name": [").
  int signs = 0;
  for (const Opener& o : openers_) {
    if (o.sign != 0 && !opening(o.sign) && o.words > 0 && o.numbers * 2 < idLines_ &&
        signs < kCommentSignsMax) {
      layout.commentSigns[signs++] = o.sign;
    }
  }
  // Where the IDs written as the list's stand.
  const int digits = static_cast<int>(std::min<uint32_t>(layout.digits, kMaxDigits - 1));
  for (int p = 0; p < kPlaces; ++p) {
    const auto& counts = places_[p][static_cast<int>(layout.notation)];
    bool held = counts[digits][0] + counts[digits][1] > 0;
    for (int d = 0; d < kMaxDigits; ++d) held = held || counts[d][1] > 0;
    if (held) layout.idPlaces |= uint64_t{1} << p;
    // A place that holds most of the IDs, as a label on every line ("ID: 0x0CCA"), is the
    // list's layout.
    uint64_t ids = 0;
    for (int n = 0; n < kNotations; ++n) {
      for (int d = 0; d < kMaxDigits; ++d) ids += places_[p][n][d][0] + places_[p][n][d][1];
    }
    if (ids >= 2 && ids * 2 > idLines_) layout.layoutPlaces |= uint64_t{1} << p;
  }
  // Decimal by the list's own evidence: all its IDs decimal digits alone, none above 65535, and
  // one above FFFF as hexadecimal, or a heading that says decimal.
  // So too a list whose IDs are JSON numbers, which are decimal.
  const bool json = jsonNumbers_ == digitsAlone_;
  if (digitsAlone_ > 0 && notDigitsAlone_ == 0 && overBoth_ == 0 &&
      (overHex_ > 0 || decimalHeading_ != 0 || json)) {
    layout.decimal = true;
    layout.byHeading = decimalHeading_ != 0;
    layout.byJson = !layout.byHeading && overHex_ == 0;
    layout.decimalLine =
        layout.byHeading ? decimalHeading_ : layout.byJson ? firstJsonLine_ : overHexLine_;
    layout.decimalShown = overHexValue_;
  }
  return layout;
}

}  // namespace statics_clean
