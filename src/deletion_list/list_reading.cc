#include "deletion_list/list_reading.h"

#include <algorithm>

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

// The tokens of a line, with one looked at ahead.
class Tokens {
 public:
  explicit Tokens(ListLexer* lexer) : lexer_(lexer) {}
  const Lexeme& peek() {
    if (!held_) {
      next_ = lexer_->next();
      held_ = true;
    }
    return next_;
  }
  Lexeme take() {
    peek();
    held_ = false;
    return next_;
  }
  const Lexeme& peekSolid() {  // the next token that is not blanks
    while (peek().kind == Token::kBlank) take();
    return peek();
  }

 private:
  ListLexer* lexer_;
  Lexeme next_;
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

// A number written as most of the list's IDs are: its notation and number of digits.
bool asListWrites(const Number& n, const Layout& layout) {
  return strong(n) && n.notation == layout.notation && n.digits == layout.digits;
}

// The decimal reading of an ID written in decimal digits alone: their value as a decimal number.
int32_t decimalReadingOf(const Number& n) {
  return n.digitsAlone() ? static_cast<int32_t>(n.decimalValue) : DeletionList::kNoDecimalReading;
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
  if (n.decimalDigit || n.notation == Notation::kPrefix || n.notation == Notation::kAmpersand) {
    return false;
  }
  return (n.lower && n.upper) ||
         (n.notation == Notation::kSuffix && layout.notation != Notation::kSuffix);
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

// The rows. Each is read in the order of the table: the first that holds is the line's kind.
const LineKind kKinds[] = {
    // A NUL character.
    {     [](const LineFacts& f, const Layout&) { return f.nul; }, Yield::kNone, true,
     [](const LineFacts&, const Layout&, const std::string& q) {
       return quoted(q) + " holds a NUL character; line ignored: save as UTF-8";
     },
     "more lines with a NUL character ignored"},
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
    // Blank, a comment, punctuation alone.
    {     [](const LineFacts& f, const Layout&) { return f.shape != LineFacts::Shape::kContent; },
     Yield::kNone, false, nullptr, nullptr},
    // A heading.
    {     [](const LineFacts& f, const Layout& l) {
       return !f.found && !f.spreadsheet && !f.notInteger &&
              (f.endsWithColon || (l.headingLine != 0 && f.line == l.headingLine));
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
    {     [](const LineFacts& f, const Layout& l) { return f.id.digits > 4 && f.id.digits > l.digits; },
     Yield::kId, true,
     [](const LineFacts& f, const Layout&, const std::string& q) {
       return itemText(static_cast<uint16_t>(f.id.value)) + " is read from " + quoted(q) +
              "; an ID has at most 4 digits";
     },
     "more lines whose ID has more than 4 digits"},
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
    // A range.
    {     [](const LineFacts& f, const Layout&) { return f.range; }, Yield::kSpan, false,
     [](const LineFacts& f, const Layout&, const std::string&) {
       return "the range " + itemText(static_cast<uint16_t>(f.id.value)) + " to " +
              itemText(static_cast<uint16_t>(f.rangeEnd.value)) + " is read as " +
              count(f.rangeEnd.value - f.id.value + 1) + " IDs";
     },
     "more ranges read as the IDs they span"},
    // Several IDs written alike.
    {     [](const LineFacts& f, const Layout&) {
       return !f.more.empty() && f.moreAlike && !f.wordsAfter;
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
    // An ID.
    {[](const LineFacts&, const Layout&) { return true; }, Yield::kId, false, nullptr, nullptr},
};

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

void idsOf(const LineFacts& f, Yield yield, std::vector<std::pair<uint16_t, int32_t>>* ids) {
  ids->clear();
  if (yield == Yield::kNone) return;
  if (yield == Yield::kHexForm) {
    ids->push_back({static_cast<uint16_t>(f.hex.value), DeletionList::kNoDecimalReading});
    return;
  }
  // A range's end with a letter or a notation says its first ID is hexadecimal too.
  const bool hexRange = f.range && !f.rangeEnd.digitsAlone();
  ids->push_back({static_cast<uint16_t>(f.id.value), f.decimalForm || hexRange
                                                         ? DeletionList::kNoDecimalReading
                                                         : decimalReadingOf(f.id)});
  if (yield != Yield::kSpan) return;
  if (f.range) {
    const bool decimal = f.id.digitsAlone() && f.rangeEnd.digitsAlone();
    for (uint32_t id = f.id.value + 1; id <= f.rangeEnd.value; ++id) {
      ids->push_back({static_cast<uint16_t>(id),
                      decimal ? decimalReadingOf(id) : DeletionList::kNoDecimalReading});
    }
    return;
  }
  for (const Number& n : f.more) {
    ids->push_back({static_cast<uint16_t>(n.value), decimalReadingOf(n)});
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

void readLineFacts(ListLexer* lexer, const Layout& layout, LineFacts* f) {
  Tokens t(lexer);
  while (t.peekSolid().kind == Token::kSeparator && t.peek().sign == '\t') t.take();  // indent
  const Lexeme& start = t.peekSolid();
  if (start.kind == Token::kEnd) return;
  // A comment: "#", "//", ";" or "--" first.
  if (start.kind == Token::kNoteMark || (start.kind == Token::kSeparator && start.sign == ';') ||
      (start.kind == Token::kRangeSign && start.sign == ListLexer::kDoubleDash)) {
    f->shape = LineFacts::Shape::kComment;
    f->commentMark = start.kind == Token::kNoteMark ? (start.sign == '#' ? "#" : "//")
                     : start.kind == Token::kSeparator ? ";"
                                                         : "--";
    t.take();
    while (t.peek().kind == Token::kBlank || t.peek().kind == Token::kWrapper) t.take();
    f->commentedNumber = t.peek().kind == Token::kNumber && strong(t.peek().number);
    return;
  }
  f->shape = LineFacts::Shape::kPunctuation;
  const int idSeparator = separatorIndex(layout.separator);
  int separators[4] = {0, 0, 0, 0};
  bool atStart = true;     // nothing but decorations yet: blanks, wrappers, a bullet, a pipe
  bool negative = false;   // a "-" right before the ID
  bool seenWord = false;   // a word before the ID
  bool inNote = false;     // after a note mark
  bool rangeSign = false;  // between the ID and the range's end
  bool doubleDash = false;
  bool afterEnd = false;   // after a range's end
  bool fallback = false;   // a number in another field than the layout's, in fallbackId
  Number fallbackId;
  int fallbackField = 0;
  bool anyNumber = false;
  Token last = Token::kEnd;
  char32_t lastSign = 0;
  // Whether a number here stands where the layout puts the ID.
  auto idPlace = [&] {
    if (layout.idField < 0) return true;
    if (idSeparator >= 0) return separators[idSeparator] == layout.idField;
    return !seenWord;
  };
  for (;;) {
    Lexeme l = t.take();
    if (l.kind == Token::kEnd) break;
    if (l.kind != Token::kBlank) {
      last = l.kind;
      lastSign = l.sign;
    }
    switch (l.kind) {
      case Token::kEnd:
      case Token::kBlank:
        continue;
      case Token::kWrapper:
        continue;
      case Token::kSeparator: {
        if (atStart && (l.sign == '|' || l.sign == '\t')) continue;  // a table's pipe, an indent
        ++separators[separatorIndex(l.sign)];
        continue;
      }
      case Token::kNoteMark:
        inNote = true;
        continue;
      case Token::kOther:
        if (atStart && l.sign == '+' && t.peek().kind == Token::kBlank) continue;  // a bullet
        if (!f->found && !inNote && (l.sign == ':' || l.sign == '=')) {
          seenWord = false;  // what came before was a label: "Trees: 0CCA", "ids = [...]"
          continue;
        }
        if (f->found) f->moreAlike = false;  // "0CCA:0CD8", "1A2/1A3": not a list of IDs
        // Before the ID, a sign other than a "+" right before it is no decoration: "/1a2".
        if (!f->found && !(l.sign == '+' && t.peek().kind == Token::kNumber)) seenWord = true;
        atStart = false;
        continue;
      case Token::kRangeSign:
        if (atStart && l.sign != ListLexer::kDoubleDash && t.peek().kind == Token::kBlank) {
          continue;  // a bullet
        }
        if (!f->found && !inNote) {
          // A "-" right before the ID makes it negative; any other sign is no decoration.
          negative = l.sign == '-' && t.peek().kind == Token::kNumber;
          seenWord = seenWord || !negative;
          continue;
        }
        atStart = false;
        if (f->found && !inNote && !rangeSign && !afterEnd && f->more.empty() && !f->wordsAfter) {
          rangeSign = true;
          doubleDash = l.sign == ListLexer::kDoubleDash;
        }
        continue;
      case Token::kWord:
        f->shape = LineFacts::Shape::kContent;
        atStart = false;
        if (inNote) continue;
        if (!f->found) {
          seenWord = true;
          continue;
        }
        if (l.to && !rangeSign && !afterEnd && f->more.empty() && !f->wordsAfter) {
          rangeSign = true;
          continue;
        }
        if (afterEnd && doubleDash) {  // "-- 2 trees": a note, not a range
          f->range = false;
          doubleDash = false;
          f->noteNumberLikeId = f->noteNumberLikeId || asListWrites(f->rangeEnd, layout);
        }
        f->wordsAfter = true;
        continue;
      case Token::kScientific:
      case Token::kFraction:
        f->shape = LineFacts::Shape::kContent;
        atStart = false;
        if (!f->found && !inNote && idPlace()) {
          (l.kind == Token::kScientific ? f->spreadsheet : f->notInteger) = true;
          if (!anyNumber) {  // the layout's evidence of where IDs stand
            anyNumber = true;
            for (int k = 0; k < 4; ++k) f->fieldOfNumber[k] = separators[k];
            f->wordBeforeNumber = seenWord;
          }
        }
        continue;
      case Token::kNumber:
        break;
    }
    // A number.
    f->shape = LineFacts::Shape::kContent;
    const Number& n = l.number;
    const bool wasAtStart = atStart;
    atStart = false;
    if (wasAtStart && !f->found && t.peek().kind == Token::kOther &&
        (t.peek().sign == '.' || t.peek().sign == ')')) {
      // "1. " or "2) ": perhaps the line's number in a numbered list.
      const Lexeme mark = t.take();
      if (t.peek().kind == Token::kBlank) {
        f->numberedItem = true;
        f->itemNumber = n.decimalValue;
        if (layout.numbered || layout.idField < 0) {  // in the layout's evidence, too
          atStart = true;
          continue;
        }
      }
      last = mark.kind;
      lastSign = mark.sign;
    }
    // Letters A to F alone after the ID are a word of its note ("0E75 bed of moss"), but the end
    // of a range written as its first ID is, or in upper case ("0000-FFFF").
    const bool rangeEnd = rangeSign && !f->range && !afterEnd &&
                          (n.digits == f->id.digits || (n.upper && !n.lower));
    if (writtenAsWord(n, layout) || (f->found && n.lettersAlone() && !rangeEnd)) {
      if (!f->found && !inNote) seenWord = true;
      if (f->found && !inNote) f->wordsAfter = true;
      continue;
    }
    if (!anyNumber && strong(n)) {
      anyNumber = true;
      for (int k = 0; k < 4; ++k) f->fieldOfNumber[k] = separators[k];
      f->wordBeforeNumber = seenWord;
    }
    if (!f->found) {
      if (inNote) continue;
      const int field = idSeparator >= 0 ? separators[idSeparator] : 0;
      const bool here = layout.idField < 0 ? strong(n) || !seenWord : idPlace();
      if (here) {
        f->found = true;
        f->id = n;
        f->field = field;
        f->notInteger = negative;
      } else if (idSeparator >= 0 && !fallback && strong(n)) {
        fallback = true;
        fallbackId = n;
        fallbackField = field;
      }
      continue;
    }
    // After the ID: the same value written the other way, a range's end, more IDs, a note's.
    const Number& id = f->id;
    if (id.digitsAlone() && id.decimalValue != id.value && n.value == id.decimalValue &&
        !n.digitsAlone()) {
      f->hexForm = true;
      f->hex = n;
      continue;
    }
    if (n.digitsAlone() && n.decimalValue == id.value && n.decimalValue != n.value) {
      f->decimalForm = true;
      continue;
    }
    if (id.digitsAlone() && id.decimalValue != id.value && n.value == id.decimalValue) {
      f->hexForm = true;  // "3274 0CCA": digits alone both, the second a hexadecimal form
      f->hex = n;
      continue;
    }
    if (inNote) continue;
    if (rangeSign && !f->range && !afterEnd) {
      f->range = true;
      f->rangeEnd = n;
      afterEnd = true;
      continue;
    }
    // In a list of fields, a number of another field written unlike its IDs is that field's: a
    // count, say.
    if (idSeparator >= 0 && separators[idSeparator] != f->field && !asListWrites(n, layout) &&
        !hexadecimal(n)) {
      continue;
    }
    if (!f->wordsAfter && !afterEnd) {
      f->moreAlike = f->moreAlike && alike(id, n);
      f->more.push_back(n);
      continue;
    }
    if (asListWrites(n, layout)) f->noteNumberLikeId = true;
  }
  if (!f->found && fallback) {
    f->found = true;
    f->otherField = true;
    f->id = fallbackId;
    f->field = fallbackField;
  }
  // Numbers after words: in a note, a count, unless written as the list's IDs are.
  if (f->wordsAfter) {
    for (const Number& n : f->more) {
      if (asListWrites(n, layout)) f->noteNumberLikeId = true;
    }
  }
  for (int k = 0; k < 4; ++k) f->separators[k] = separators[k];
  f->endsWithColon = last == Token::kOther && lastSign == ':';
}

void LayoutEvidence::add(uint64_t lineNumber, const LineFacts& f) {
  if (f.shape == LineFacts::Shape::kComment && f.commentedNumber) ++commentIds_;
  if (f.shape != LineFacts::Shape::kContent) return;
  ++contentLines_;
  if (firstContent_ == 0) {
    firstContent_ = lineNumber;
    firstContentHasNumber_ = f.fieldOfNumber[0] >= 0;
  }
  for (int k = 0; k < 4; ++k) ++separatorCounts_[k][std::min(f.separators[k], kMaxCount - 1)];
  if (f.numberedItem && f.itemNumber == numbered_ + 1) ++numbered_;
  if (f.fieldOfNumber[0] < 0) return;
  ++idLines_;
  for (int k = 0; k < 4; ++k) ++fields_[k][std::min(f.fieldOfNumber[k], kMaxField - 1)];
  if (f.wordBeforeNumber) ++wordFirst_;
  if (f.found && strong(f.id)) {
    ++withDigit_;
    ++notations_[static_cast<int>(f.id.notation)];
    ++digits_[std::min<uint32_t>(f.id.digits, kMaxCount - 1)];
  }
}

Layout LayoutEvidence::layout() const {
  Layout layout;
  layout.idsWithDigits = withDigit_ > 0;
  layout.commentedIds = idLines_ == 0 && commentIds_ > 0;
  layout.numbered = numbered_ >= 2 && numbered_ * 2 >= contentLines_;
  auto modal = [](const uint64_t* counts, int n, int from) {
    int best = from;
    for (int i = from; i < n; ++i) {
      if (counts[i] > counts[best]) best = i;
    }
    return best;
  };
  layout.notation = static_cast<Notation>(modal(notations_, kNotations, 0));
  layout.digits = withDigit_ == 0 ? 0 : static_cast<uint32_t>(modal(digits_, kMaxCount, 1));
  // More than 4 digits is a house style only where two IDs and more are written so.
  if (layout.digits > 4 && digits_[layout.digits] < 2) layout.digits = 4;
  // The separator: the one that stands as many times on most lines, on half of them at least
  // (a tab first, then ";", ",", "|", where they tie); the ID's field under it, the one that
  // holds the first number on most lines.
  uint64_t bestLines = 0;
  for (int k = 0; k < 4; ++k) {
    const int times = modal(separatorCounts_[k], kMaxCount, 1);
    const uint64_t lines = separatorCounts_[k][times];
    if (lines * 2 >= contentLines_ && lines > bestLines && idLines_ > 0) {
      bestLines = lines;
      layout.separator = kSeparators[k];
      layout.idField = modal(fields_[k], kMaxField, 0);
    }
  }
  if (layout.separator == 0 && wordFirst_ * 2 > idLines_ && wordFirst_ >= 2) layout.idField = -1;
  if (layout.separator != 0 && !firstContentHasNumber_) layout.headingLine = firstContent_;
  return layout;
}

}  // namespace statics_clean
