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
      } else if (digit >= 0) {
        phase_ = kDigits;
        value_ = static_cast<uint32_t>(digit);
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
      } else {
        phase_ = kRest;
        scanRest(ch);
      }
      break;
    case kAfterPrefix:
      if (digit >= 0) {
        phase_ = kDigits;
        value_ = static_cast<uint32_t>(digit);
      } else {
        phase_ = kInvalid;
      }
      break;
    case kDigits:
      if (digit >= 0) {
        value_ = value_ * 16 + static_cast<uint32_t>(digit);
        if (value_ > 0xFFFF) value_ = 0x10000;  // too large, however many digits follow
      } else {
        phase_ = kRest;
        scanRest(ch);
      }
      break;
    case kRest: scanRest(ch); break;
    case kSlash: phase_ = ch == '/' ? kComment : kInvalid; break;
    case kInvalid:
    case kComment: break;
  }
}

namespace {

// What a character is to the words after an ID: a break between words (a blank, or what lists
// and ranges are written with: a comma, a semicolon, a dash), the digit 0, an x of "0x", another
// hexadecimal digit, or anything else.
enum CharClass : uint8_t { kBreakChar, kZeroChar, kXChar, kDigitChar, kOtherChar };

struct CharClasses {
  uint8_t of[128];
};

constexpr CharClasses makeCharClasses() {
  CharClasses c{};
  for (int ch = 0; ch < 128; ++ch) {
    if (ch == '0') {
      c.of[ch] = kZeroChar;
    } else if (ch == 'x' || ch == 'X') {
      c.of[ch] = kXChar;
    } else if (hexValue(static_cast<uint32_t>(ch)) >= 0) {
      c.of[ch] = kDigitChar;
    } else if (isBlank(static_cast<uint32_t>(ch)) || ch == ',' || ch == ';' || ch == '-') {
      c.of[ch] = kBreakChar;
    } else {
      c.of[ch] = kOtherChar;
    }
  }
  return c;
}

constexpr CharClasses kCharClasses = makeCharClasses();

}  // namespace

// Follows the words after the ID, one character at a time, in fixed memory: a word is a number
// when it is digits, or "0x" or "0X" and digits, and it ends at a break or at the line's end. A
// table rather than branches: the notes after IDs are most of a long list's text.
void ListParser::scanRest(uint32_t ch) {
  // The next place, by the place so far (the rows) and the class of the character (the columns).
  static constexpr RestWord kNext[6][5] = {
      /* kBetween   */ {kBetween, kZero, kNotNumber, kNumber, kNotNumber},
      /* kZero      */ {kFound, kNumber, kPrefix, kNumber, kNotNumber},
      /* kPrefix    */ {kBetween, kNumber, kNotNumber, kNumber, kNotNumber},
      /* kNumber    */ {kFound, kNumber, kNotNumber, kNumber, kNotNumber},
      /* kNotNumber */ {kBetween, kNotNumber, kNotNumber, kNotNumber, kNotNumber},
      /* kFound     */ {kFound, kFound, kFound, kFound, kFound},
  };
  const uint8_t charClass = ch < 128 ? kCharClasses.of[ch] : uint8_t{kOtherChar};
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
      const uint16_t itemId = static_cast<uint16_t>(value_);
      onId_(itemId, lineNumber_);
      if (phase_ == kRest && (restWord_ == kFound || restWord_ == kZero || restWord_ == kNumber)) {
        onPartlyRead_(lineNumber_, itemId, shownText());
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
