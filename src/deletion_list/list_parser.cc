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

ListParser::ListParser(Text text, IdSink onId, PartlyReadSink onPartlyRead, IgnoredSink onIgnored)
    : text_(text),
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

// Beyond ASCII, what is written between two IDs as ASCII punctuation or a blank would be: the
// spaces, dashes, quotes, bullets and other marks of Latin-1 and of general punctuation (the
// ellipsis, the zero-width space), arrows, mathematical operators (the minus sign), and the
// spaces, commas, brackets and marks of CJK text and the full-width forms of ASCII punctuation, as
// an input method types them. Letters, digits and marks of any script stay in their words.
constexpr bool isBreakBeyondAscii(uint32_t ch) {
  if (ch >= 0xA0 && ch <= 0xBF) {  // Latin-1's punctuation and signs, but its letters and numbers
    return ch != 0xAA && ch != 0xB2 && ch != 0xB3 && ch != 0xB5 && ch != 0xB9 && ch != 0xBA &&
           !(ch >= 0xBC && ch <= 0xBE);
  }
  return ch == 0xD7 || ch == 0xF7 || (ch >= 0x2000 && ch <= 0x206F) ||
         (ch >= 0x2190 && ch <= 0x22FF) || (ch >= 0x3000 && ch <= 0x3003) ||
         (ch >= 0x3008 && ch <= 0x3011) || (ch >= 0x3014 && ch <= 0x301F) || ch == 0x3030 ||
         ch == 0xFEFF || (ch >= 0xFF01 && ch <= 0xFF0F) || (ch >= 0xFF1A && ch <= 0xFF20) ||
         (ch >= 0xFF3B && ch <= 0xFF40) || (ch >= 0xFF5B && ch <= 0xFF65);
}

constexpr CharClass classOf(uint32_t ch) {
  if (ch < 128) return static_cast<CharClass>(kCharClasses.of[ch]);
  return isBreakBeyondAscii(ch) ? kBreakChar : kWordChar;
}

// What stands for a letter of an 8-bit code page, which no rule here needs to know: a character
// of a word.
constexpr uint32_t kCodePageLetter = 0xFFFD;

// A byte beyond ASCII of an "ANSI" text (Windows' 8-bit code pages), or one that is no part of a
// UTF-8 sequence in a UTF-8 text: its quotes, bullet, dashes, ellipsis, guillemets and no-break
// space, the same bytes in every one of those code pages, separate words as the characters they
// stand for do; any other byte is a letter of a word.
constexpr uint32_t ansiCharacter(uint32_t byte) {
  switch (byte) {
    case 0x82: return 0x201A;  // single low quote
    case 0x84: return 0x201E;  // double low quote
    case 0x85: return 0x2026;  // ellipsis
    case 0x8B: return 0x2039;  // single guillemets
    case 0x9B: return 0x203A;
    case 0x91: return 0x2018;  // quotes
    case 0x92: return 0x2019;
    case 0x93: return 0x201C;
    case 0x94: return 0x201D;
    case 0x95: return 0x2022;  // bullet
    case 0x96: return 0x2013;  // en dash
    case 0x97: return 0x2014;  // em dash
    case 0xA0: return 0xA0;    // no-break space
    case 0xAB: return 0xAB;    // guillemets
    case 0xBB: return 0xBB;
    default: return kCodePageLetter;
  }
}

}  // namespace

// Takes the next unit of the rest of the line: in a UTF-16 text a code unit, which is the
// character; in an ANSI text a byte, taken as ansiCharacter says; in a UTF-8 text a byte,
// gathered into well-formed UTF-8 sequences, where a byte beyond ASCII that is not part of one,
// or of one cut short, is taken as ansiCharacter says.
void ListParser::restUnit(uint32_t unit) {
  if (text_ == Text::kUtf16 || (unit < 0x80 && utf8Needed_ == 0)) {
    scanRest(unit);
    return;
  }
  if (text_ == Text::kAnsi) {
    scanRest(ansiCharacter(unit));
    return;
  }
  if (utf8Needed_ > 0) {
    if (unit >= utf8Low_ && unit <= utf8High_) {
      utf8Code_ = (utf8Code_ << 6) | (unit & 0x3F);
      utf8Bytes_[utf8Taken_++] = static_cast<uint8_t>(unit);
      utf8Low_ = 0x80;
      utf8High_ = 0xBF;
      if (--utf8Needed_ == 0) scanRest(utf8Code_);
      return;
    }
    endBrokenSequence();  // and the unit is taken on its own
  }
  // The lead bytes of well-formed sequences, and the range of the byte after each: no overlong
  // form, no surrogate, nothing above U+10FFFF.
  utf8Low_ = 0x80;
  utf8High_ = 0xBF;
  utf8Bytes_[0] = static_cast<uint8_t>(unit);
  utf8Taken_ = 1;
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

// A UTF-8 sequence cut short (by a byte that cannot go on it, or by the line's end): its bytes are
// taken one by one, as those of an ANSI text, so that a dash after an accented letter of a line
// saved as ANSI still separates words.
void ListParser::endBrokenSequence() {
  utf8Needed_ = 0;
  for (int i = 0; i < utf8Taken_; ++i) scanRest(ansiCharacter(utf8Bytes_[i]));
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
  if (restInComment_) return;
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
  // A note after "#" or "//" is a comment: nothing in it is read, not even a number.
  if (ch == '#' || (ch == '/' && afterSlash_)) {
    restWord_ = kNext[restWord_][kBreakChar];
    restInComment_ = true;
    return;
  }
  afterSlash_ = ch == '/';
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
      if (utf8Needed_ > 0) endBrokenSequence();  // a sequence the line's end cut short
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
  restInComment_ = false;
  afterSlash_ = false;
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
      const int digits = text_ == Text::kUtf16 && ch > 0x7F ? 4 : 2;  // a code unit is at most FFFF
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
