#include "deletion_list/list_parser.h"

#include <utility>

namespace statics_clean {
namespace {

bool isBlank(uint32_t ch) { return ch == ' ' || ch == '\t' || ch == '\v' || ch == '\f'; }

// What separates the words after an ID: blanks, and what lists and ranges are written with.
bool isWordBreak(uint32_t ch) { return isBlank(ch) || ch == ',' || ch == ';' || ch == '-'; }

int hexValue(uint32_t ch) {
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
    case kRest:
      if (!moreIds_) scanRest(ch);
      break;
    case kSlash: phase_ = ch == '/' ? kComment : kInvalid; break;
    case kInvalid:
    case kComment: break;
  }
}

// Follows the words after the ID, one character at a time, in fixed memory: a word is a number
// when it is "0x" or "0X" and digits, or digits alone, and ends at a word break or the line's end.
void ListParser::scanRest(uint32_t ch) {
  if (isWordBreak(ch)) {
    if (restWord_ == kZero || restWord_ == kNumber) moreIds_ = true;
    restWord_ = kBetween;
    return;
  }
  const bool digit = hexValue(ch) >= 0;
  switch (restWord_) {
    case kBetween: restWord_ = ch == '0' ? kZero : digit ? kNumber : kNotNumber; break;
    case kZero:
      restWord_ = (ch == 'x' || ch == 'X') ? kPrefix : digit ? kNumber : kNotNumber;
      break;
    case kPrefix:
    case kNumber: restWord_ = digit ? kNumber : kNotNumber; break;
    case kNotNumber: break;
  }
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
      if (phase_ == kRest && (moreIds_ || restWord_ == kZero || restWord_ == kNumber)) {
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
  moreIds_ = false;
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
