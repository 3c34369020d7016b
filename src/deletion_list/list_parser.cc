#include "deletion_list/list_parser.h"

#include <utility>

namespace statics_clean {
namespace {

constexpr bool isBlank(uint32_t ch) { return ch == ' ' || ch == '\t' || ch == '\v' || ch == '\f'; }

constexpr int hexValue(uint32_t ch) {
  if (ch >= '0' && ch <= '9') return static_cast<int>(ch - '0');
  if (ch >= 'a' && ch <= 'f') return static_cast<int>(ch - 'a' + 10);
  if (ch >= 'A' && ch <= 'F') return static_cast<int>(ch - 'A' + 10);
  return -1;
}

}  // namespace

ListParser::ListParser(bool wideText, IdSink onId, PartlyReadSink onPartlyRead,
                       IgnoredSink onIgnored)
    : wideText_(wideText),
      onId_(std::move(onId)),
      onPartlyRead_(std::move(onPartlyRead)),
      onIgnored_(std::move(onIgnored)) {}

void ListParser::noteIdDigit(uint32_t ch) {
  if (ch >= '0' && ch <= '9') idDigits_ |= kDecimalDigit;
  if (ch >= 'a' && ch <= 'f') idDigits_ |= kLowerLetter;
  if (ch >= 'A' && ch <= 'F') idDigits_ |= kUpperLetter;
}

bool ListParser::idInLettersOnly() const { return (idDigits_ & kDecimalDigit) == 0; }

void ListParser::feed(uint32_t ch) {
  if (ch == '\n') {
    if (afterCr_) {
      afterCr_ = false;  // the LF of a CR LF: the line already ended at the CR
      return;
    }
    endLine();
    return;
  }
  afterCr_ = false;
  if (ch == '\r') {
    endLine();
    afterCr_ = true;
    return;
  }

  lineHasChars_ = true;
  if (ch == 0) lineHasNul_ = true;
  if (lineChars_ < kShownColumnsMax) start_[lineChars_] = ch;
  ++lineChars_;
  int digit = hexValue(ch);
  switch (phase_) {
    case kBlanks:
      if (isBlank(ch)) break;
      if (ch == '+') {
        phase_ = kAfterSign;
        break;
      }
      if (ch == '#' || ch == ';') {
        phase_ = kComment;
        break;
      }
      if (ch == '/') {
        phase_ = kSlash;
        break;
      }
      [[fallthrough]];
    case kAfterSign:
      if (ch == '0') {
        phase_ = kAfterZero;
        value_ = 0;
        noteIdDigit(ch);
      } else if (digit >= 0) {
        phase_ = kDigits;
        value_ = static_cast<uint32_t>(digit);
        noteIdDigit(ch);
      } else {
        phase_ = kInvalid;
      }
      break;
    case kAfterZero:
      if (ch == 'x' || ch == 'X') {
        phase_ = kAfterPrefix;
      } else if (digit >= 0) {
        phase_ = kDigits;
        value_ = static_cast<uint32_t>(digit);
        noteIdDigit(ch);
      } else {
        phase_ = kRest;
        restUnit(ch);
      }
      break;
    case kAfterPrefix:
      if (digit >= 0) {
        phase_ = kDigits;
        value_ = static_cast<uint32_t>(digit);
        noteIdDigit(ch);
      } else {
        phase_ = kInvalid;
      }
      break;
    case kDigits:
      if (digit >= 0) {
        value_ = value_ * 16 + static_cast<uint32_t>(digit);
        if (value_ > 0xFFFF) value_ = 0x10000;  // too large, however many digits follow
        noteIdDigit(ch);
      } else {
        phase_ = kRest;
        restUnit(ch);
      }
      break;
    case kRest: restUnit(ch); break;
    case kSlash: phase_ = ch == '/' ? kComment : kInvalid; break;
    case kInvalid:
    case kComment: break;
  }
}

namespace {

// What a character is to the words after an ID: a break between words, the digit 0, an x of "0x",
// an h of "10h", another hexadecimal digit, or a character of a word (a letter, "_", a digit or a
// letter beyond ASCII).
enum CharClass : uint8_t { kBreakChar, kZeroChar, kXChar, kHChar, kDigitChar, kWordChar };

struct CharClasses {
  uint8_t of[128];
};

constexpr CharClasses makeCharClasses() {
  CharClasses c{};
  for (int ch = 0; ch < 128; ++ch) {
    const bool letter = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z');
    if (ch == '0') {
      c.of[ch] = kZeroChar;
    } else if (ch == 'x' || ch == 'X') {
      c.of[ch] = kXChar;
    } else if (ch == 'h' || ch == 'H') {
      c.of[ch] = kHChar;
    } else if (hexValue(static_cast<uint32_t>(ch)) >= 0) {
      c.of[ch] = kDigitChar;
    } else if (letter || (ch >= '0' && ch <= '9') || ch == '_') {
      c.of[ch] = kWordChar;
    } else {
      c.of[ch] = kBreakChar;  // blanks, and what lists and ranges are written with: , ; - / . ...
    }
  }
  return c;
}

constexpr CharClasses kCharClasses = makeCharClasses();

// Beyond ASCII, what is written between two IDs as "-" or " " would be: the dashes (which editors
// put in for "-" and "--"), the ellipsis and the no-break space.
constexpr bool isBreakBeyondAscii(uint32_t ch) {
  return ch == 0xA0 || (ch >= 0x2010 && ch <= 0x2015) || ch == 0x2026 || ch == 0x2212;
}

constexpr CharClass classOf(uint32_t ch) {
  if (ch < 128) return static_cast<CharClass>(kCharClasses.of[ch]);
  return isBreakBeyondAscii(ch) ? kBreakChar : kWordChar;
}

// What stands for bytes of an 8-bit text that are not part of a well-formed UTF-8 sequence: a
// character of a word.
constexpr uint32_t kBrokenSequence = 0xFFFD;

// A byte beyond ASCII that is no part of a UTF-8 sequence is taken as a character of the 8-bit
// code pages that Windows editors save as "ANSI": their dashes, ellipsis and no-break space (the
// same bytes in all of them) separate words as the characters they stand for do; any other byte
// is a letter of a word.
constexpr uint32_t ansiCharacter(uint32_t byte) {
  switch (byte) {
    case 0x85: return 0x2026;  // ellipsis
    case 0x96: return 0x2013;  // en dash
    case 0x97: return 0x2014;  // em dash
    case 0xA0: return 0xA0;    // no-break space
    default: return kBrokenSequence;
  }
}

}  // namespace

// Takes the next unit of the rest of the line: in a UTF-16 text a code unit, which is the
// character; in an 8-bit text a byte, gathered into well-formed UTF-8 sequences. A byte beyond
// ASCII that is not part of one is a character of an 8-bit code page (see ansiCharacter); a
// sequence cut short is a character of a word.
void ListParser::restUnit(uint32_t unit) {
  if (wideText_) {
    scanRest(unit);
    return;
  }
  if (utf8Needed_ > 0) {
    if (unit >= utf8Low_ && unit <= utf8High_) {
      utf8Code_ = (utf8Code_ << 6) | (unit & 0x3F);
      utf8Low_ = 0x80;
      utf8High_ = 0xBF;
      if (--utf8Needed_ == 0) scanRest(utf8Code_);
      return;
    }
    utf8Needed_ = 0;
    scanRest(kBrokenSequence);  // and the unit is taken on its own
  }
  // The lead bytes of well-formed sequences, and the range of the byte after each: no overlong
  // form, no surrogate, nothing above U+10FFFF.
  utf8Low_ = 0x80;
  utf8High_ = 0xBF;
  if (unit >= 0xC2 && unit <= 0xDF) {
    utf8Needed_ = 1;
    utf8Code_ = unit & 0x1F;
  } else if (unit >= 0xE0 && unit <= 0xEF) {
    utf8Needed_ = 2;
    utf8Code_ = unit & 0x0F;
    if (unit == 0xE0) utf8Low_ = 0xA0;
    if (unit == 0xED) utf8High_ = 0x9F;
  } else if (unit >= 0xF0 && unit <= 0xF4) {
    utf8Needed_ = 3;
    utf8Code_ = unit & 0x07;
    if (unit == 0xF0) utf8Low_ = 0x90;
    if (unit == 0xF4) utf8High_ = 0x8F;
  } else if (unit < 0x80) {
    scanRest(unit);
  } else {
    scanRest(ansiCharacter(unit));
  }
}

// Follows the characters after the ID, one at a time, in fixed memory: first whether the ID's
// digits end there, then the words. A word is a number when it is digits, or "0x" or "0X" and
// digits, and perhaps an "h"; it ends at a break or at the line's end. A table rather than
// branches: the notes after IDs are most of a long list's text.
void ListParser::scanRest(uint32_t ch) {
  // The next place, by the place so far (the rows) and the class of the character (the columns:
  // break, 0, x, h, other hexadecimal digit, other character of a word).
  static constexpr RestWord kNext[7][6] = {
      /* kBetween   */ {kBetween, kZero, kNotNumber, kNotNumber, kNumber, kNotNumber},
      /* kZero      */ {kFound, kNumber, kPrefix, kNumberH, kNumber, kNotNumber},
      /* kPrefix    */ {kBetween, kNumber, kNotNumber, kNotNumber, kNumber, kNotNumber},
      /* kNumber    */ {kFound, kNumber, kNotNumber, kNumberH, kNumber, kNotNumber},
      /* kNumberH   */ {kFound, kNotNumber, kNotNumber, kNotNumber, kNotNumber, kNotNumber},
      /* kNotNumber */ {kBetween, kNotNumber, kNotNumber, kNotNumber, kNotNumber, kNotNumber},
      /* kFound     */ {kFound, kFound, kFound, kFound, kFound, kFound},
  };
  const CharClass charClass = classOf(ch);
  if (idEnd_ != kTold) {
    // Right after the ID's digits (no digit can come here: it would have been one of them), or
    // after the "h" that followed them. In an ID of letters only, an "h" goes on a word ("Beach").
    if (idEnd_ == kOpen && charClass == kHChar && !idInLettersOnly()) {
      idEnd_ = kAfterH;
      return;
    }
    idEnd_ = kTold;
    if (charClass != kBreakChar) {
      wordGoesOn_ = true;
      restWord_ = kNotNumber;  // the rest of the word the ID began
      return;
    }
  }
  restWord_ = kNext[restWord_][charClass];
}

void ListParser::finish() {
  if (lineHasChars_) endLine();
}

void ListParser::endLine() {
  if (lineHasChars_ && phase_ != kBlanks) {
    bool isId = (phase_ == kAfterZero || phase_ == kDigits || phase_ == kRest) &&
                value_ <= 0xFFFF && !lineHasNul_;
    if (isId) {
      if (utf8Needed_ > 0) scanRest(kBrokenSequence);  // a sequence the line's end cut short
      const uint16_t itemId = static_cast<uint16_t>(value_);
      onId_(itemId, lineNumber_);
      const bool moreIds = restWord_ == kFound || restWord_ == kZero || restWord_ == kNumber ||
                           restWord_ == kNumberH;
      // An ID of letters only, in both cases, is a word as one writes words ("Bed", "Add these").
      const bool mixedCase = (idDigits_ & kLowerLetter) != 0 && (idDigits_ & kUpperLetter) != 0;
      if (wordGoesOn_ || (idInLettersOnly() && mixedCase)) {
        onPartlyRead_(lineNumber_, itemId, ReadInPart::kFromWord, shownText());
      } else if (moreIds) {
        onPartlyRead_(lineNumber_, itemId, ReadInPart::kMoreIdsFollow, shownText());
      }
    } else if (phase_ != kComment || lineHasNul_) {
      onIgnored_(lineNumber_, shownText());
    }
  }
  ++lineNumber_;
  lineHasChars_ = false;
  lineHasNul_ = false;
  phase_ = kBlanks;
  value_ = 0;
  restWord_ = kBetween;
  idEnd_ = kOpen;
  idDigits_ = 0;
  wordGoesOn_ = false;
  utf8Needed_ = 0;
  lineChars_ = 0;
}

// The start of the line for a warning. Printable ASCII is shown as it is; quotes and backslashes
// are escaped; anything else as \xNN (a byte) or \uNNNN (a UTF-16 code unit), so that a warning
// never puts control characters or broken text on the user's console. The text shown is at most
// kShownColumnsMax characters long, an escape kept whole: a longer line is cut there and "..."
// added, so that the warning stays one line of bounded length whatever the line holds.
std::string ListParser::shownText() const {
  static const char kHex[] = "0123456789ABCDEF";
  std::string shown;
  bool cut = lineChars_ > kShownColumnsMax;
  for (size_t i = 0; i < lineChars_ && i < kShownColumnsMax; ++i) {
    const uint32_t ch = start_[i];
    char piece[6];
    size_t n = 0;
    if (ch == '"' || ch == '\\') {
      piece[n++] = '\\';
      piece[n++] = static_cast<char>(ch);
    } else if (ch >= 0x20 && ch < 0x7F) {
      piece[n++] = static_cast<char>(ch);
    } else {
      const int digits = wideText_ && ch > 0x7F ? 4 : 2;  // a code unit is at most FFFF
      piece[n++] = '\\';
      piece[n++] = digits == 4 ? 'u' : 'x';
      for (int d = digits - 1; d >= 0; --d) piece[n++] = kHex[(ch >> (4 * d)) & 0xF];
    }
    if (shown.size() + n > kShownColumnsMax) {
      cut = true;
      break;
    }
    shown.append(piece, n);
  }
  if (cut) shown += "...";
  return shown;
}

}  // namespace statics_clean
