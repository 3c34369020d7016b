#include "deletion_list/list_lexer.h"

#include <array>

#include "util/text.h"

namespace statics_clean {
namespace {

int hexValue(char32_t c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
  return -1;
}

// The characters that are no part of a word: in ASCII all but letters, digits and "_"; the
// control characters; beyond them, the punctuation, spaces and signs that lists are written with in place of ASCII ones:
// Latin-1's (not its letters, superscripts, ordinals and fractions), general punctuation (spaces,
// dashes, quotes, the ellipsis), arrows, operators and shapes (the minus sign, bullets), CJK
// punctuation and the full-width forms' (as input methods type them), and the byte-order mark.
constexpr char32_t kBreaks[][2] = {
    {0x00, 0x2F},     {0x3A, 0x40},     {0x5B, 0x5E},     {0x60, 0x60},     {0x7B, 0x9F},
    {0xA0, 0xA9},     {0xAB, 0xB1},     {0xB4, 0xB4},     {0xB6, 0xB8},     {0xBB, 0xBB},
    {0xBF, 0xBF},     {0xD7, 0xD7},     {0xF7, 0xF7},     {0x2000, 0x206F}, {0x2190, 0x22FF},
    {0x25A0, 0x25FF}, {0x3000, 0x3003}, {0x3008, 0x3011}, {0x3014, 0x301F}, {0x3030, 0x3030},
    {0xFEFF, 0xFEFF}, {0xFF01, 0xFF0F}, {0xFF1A, 0xFF20}, {0xFF3B, 0xFF40}, {0xFF5B, 0xFF65},
};

// The characters of words up to U+FFFF, a bit each, so that each is told by one look.
constexpr auto kWordChars = [] {
  std::array<uint32_t, 0x10000 / 32> bits{};
  for (uint32_t& word : bits) word = ~0u;
  for (const auto& range : kBreaks) {
    for (char32_t c = range[0]; c <= range[1]; ++c) bits[c / 32] &= ~(1u << c % 32);
  }
  return bits;
}();

// A byte that is no character of the list's code page (ListText::kRawByte) is text of a page the
// tool does not know, as Shift-JIS read where the system has no page of its own: no part of a
// word, so that an ID right before such text is read as an ID.
bool isWordChar(char32_t c) {
  return c != ListText::kLineEnd && c < ListText::kRawByte &&
         (c > 0xFFFF || (kWordChars[c / 32] >> c % 32 & 1) != 0);
}

// What wraps an ID in the formats lists come from: quotes, brackets, braces, and the bullets of
// chat and of lists (the "-" and "+" of a bullet are told where they are read).
bool isWrapper(char32_t c) {
  switch (c) {
    case '"': case '\'': case '`': case '(': case ')': case '[': case ']': case '{': case '}':
    case '<': case '>': case '*': case 0xAB: case 0xBB: case 0xB7: case 0x2018: case 0x2019:
    case 0x201A: case 0x201C: case 0x201D: case 0x201E: case 0x2022: case 0x2023: case 0x2039:
    case 0x203A: case 0x2043: case 0x2219: case 0x25AA: case 0x25AB: case 0x25B6: case 0x25BA:
    case 0x25CF: case 0x25CB: case 0x25A0: case 0x25A1: case 0x25E6: case 0x300C: case 0x300D:
    case 0x300E: case 0x300F: case 0x3010: case 0x3011: case 0x3014: case 0x3015:
      return true;
    default:
      return false;
  }
}

bool isDigit(char32_t c) { return c >= '0' && c <= '9'; }

}  // namespace

Lexeme ListLexer::next() {
  Lexeme l;
  const char32_t c = peek(0);
  if (c == ListText::kLineEnd) return l;
  if (c == '\t' || c == ',' || c == ';' || c == '|') {
    take();
    while (c == '|' && peek(0) == '|') take();
    l.kind = Token::kSeparator;
    l.sign = c;
    return l;
  }
  if (isWhiteSpace(c)) {
    while (peek(0) != ListText::kLineEnd && peek(0) != '\t' && isWhiteSpace(peek(0))) take();
    l.kind = Token::kBlank;
    return l;
  }
  if (hexValue(c) >= 0 || (c == '&' && (peek(1) == 'H' || peek(1) == 'h') && hexValue(peek(2)) >= 0)) {
    return number(c);
  }
  if (isWordChar(c)) {
    const bool t = c == 't' || c == 'T';
    take();
    l.to = t && (peek(0) == 'o' || peek(0) == 'O') && !isWordChar(peek(1));
    while (isWordChar(peek(0))) take();
    l.kind = Token::kWord;
    return l;
  }
  take();
  l.sign = c;
  if (c == '#' || (c == '/' && peek(0) == '/')) {
    if (c == '/') take();
    l.kind = Token::kNoteMark;
    return l;
  }
  if (c == '-' && peek(0) == '-') {
    while (peek(0) == '-') take();
    l.kind = Token::kRangeSign;
    l.sign = kDoubleDash;
    return l;
  }
  if (isDash(c) || c == '~' || c == 0x2212 || c == 0x2026 || (c == '.' && peek(0) == '.')) {
    while (c == '.' && peek(0) == '.') take();
    l.kind = Token::kRangeSign;
    l.sign = isDash(c) ? '-' : c;
    return l;
  }
  l.kind = isWrapper(c) ? Token::kWrapper : Token::kOther;
  return l;
}

// A number from first on: "0x", "0X" or "&H" and hexadecimal digits, or hexadecimal digits and
// perhaps an "h" or "H"; a word when a character of a word follows it; a spreadsheet's number
// or a fraction when it is decimal digits with a decimal point.
Lexeme ListLexer::number(char32_t first) {
  Lexeme l;
  l.kind = Token::kNumber;
  Number& n = l.number;
  if (first == '0' && (peek(1) == 'x' || peek(1) == 'X') && hexValue(peek(2)) >= 0) {
    take(2);
    n.notation = Notation::kPrefix;
    n.decimalDigit = true;
  } else if (first == '&') {
    take(2);
    n.notation = Notation::kAmpersand;
  }
  // The values stop growing once past FFFF. Kept in locals while the digits go by.
  uint32_t value = 0, decimalValue = 0, digits = 0, significant = 0;
  bool decimalDigit = n.decimalDigit, lower = false, upper = false;
  for (;;) {
    const char32_t c = peek(0);
    const int digit = hexValue(c);
    if (digit < 0) break;
    take();
    ++digits;
    significant += significant > 0 || digit != 0;
    const uint32_t d = static_cast<uint32_t>(digit);
    if (value <= 0xFFFF) value = value * 16 + d;
    if (decimalValue <= 0xFFFF) decimalValue = decimalValue * 10 + d;
    decimalDigit |= digit < 10;
    lower |= c >= 'a';
    upper |= digit >= 10 && c <= 'F';
  }
  n.value = value;
  n.decimalValue = decimalValue;
  n.digits = digits;
  n.significant = significant;
  n.decimalDigit = decimalDigit;
  n.lower = lower;
  n.upper = upper;
  if (n.value > 0xFFFF) n.value = 0x10000;
  if (n.decimalValue > 0xFFFF || n.lower || n.upper) n.decimalValue = 0x10000;
  if (n.notation == Notation::kPlain && (peek(0) == 'h' || peek(0) == 'H') &&
      !isWordChar(peek(1))) {
    take();
    n.notation = Notation::kSuffix;
  }
  if (isWordChar(peek(0))) {
    while (isWordChar(peek(0))) take();
    l.kind = Token::kWord;
    return l;
  }
  if (n.notation == Notation::kPlain && !n.lower && !n.upper && peek(0) == '.' &&
      isDigit(peek(1))) {
    take();
    while (isDigit(peek(0))) take();
    l.kind = Token::kFraction;
    const bool signed_ = (peek(1) == '+' || peek(1) == '-') && isDigit(peek(2));
    if ((peek(0) == 'E' || peek(0) == 'e') && (isDigit(peek(1)) || signed_)) {
      take(signed_ ? 2 : 1);
      while (isDigit(peek(0))) take();
      l.kind = Token::kScientific;
    }
  }
  return l;
}

}  // namespace statics_clean
