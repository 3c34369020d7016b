#include "deletion_list/list_lexer.h"

#include <array>
#include <string>

#include "util/text.h"

namespace statics_clean {
namespace {

// For each byte: its value as a hexadecimal digit, and whether it is a decimal digit, a letter
// in lower case or one in upper case; -1 for a byte that is no hexadecimal digit.
constexpr int kDecimalDigit = 0x10, kLower = 0x20, kUpper = 0x40;
constexpr auto kHexDigits = [] {
  std::array<int, 256> digits{};
  for (int& d : digits) d = -1;
  for (int c = '0'; c <= '9'; ++c) digits[c] = (c - '0') | kDecimalDigit;
  for (int c = 'a'; c <= 'f'; ++c) digits[c] = (c - 'a' + 10) | kLower;
  for (int c = 'A'; c <= 'F'; ++c) digits[c] = (c - 'A' + 10) | kUpper;
  return digits;
}();

int hexValue(char32_t c) { return c < 256 && kHexDigits[c] >= 0 ? kHexDigits[c] & 0xF : -1; }

// The characters that are no part of a word, each a sign: in ASCII all but letters, digits and
// "_"; the control characters; beyond them, the punctuation, spaces and signs that lists are
// written with in place of ASCII ones: Latin-1's (not its letters, superscripts, ordinals and
// fractions), general punctuation (spaces, dashes, quotes, the ellipsis), arrows, operators,
// technical signs, boxes, shapes, symbols and dingbats (the minus sign, bullets, stars, ticks),
// CJK punctuation and the full-width forms' (as input methods type them), the variation
// selectors that make a symbol a picture, the byte-order mark; and beyond U+FFFF, the emoji and
// pictographs (isWordChar).
constexpr char32_t kBreaks[][2] = {
    {0x00, 0x2F},     {0x3A, 0x40},     {0x5B, 0x5E},     {0x60, 0x60},     {0x7B, 0x9F},
    {0xA0, 0xA9},     {0xAB, 0xB1},     {0xB4, 0xB4},     {0xB6, 0xB8},     {0xBB, 0xBB},
    {0xBF, 0xBF},     {0xD7, 0xD7},     {0xF7, 0xF7},     {0x2000, 0x206F}, {0x2190, 0x23FF},
    {0x2500, 0x27BF}, {0x27F0, 0x2BFF}, {0x3000, 0x3003}, {0x3008, 0x3011}, {0x3014, 0x301F},
    {0x3030, 0x3030}, {0xFE00, 0xFE0F}, {0xFEFF, 0xFEFF}, {0xFF01, 0xFF0F}, {0xFF1A, 0xFF20},
    {0xFF3B, 0xFF40}, {0xFF5B, 0xFF65},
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
         (c > 0xFFFF ? c < 0x1F000 || c > 0x1FAFF : (kWordChars[c / 32] >> c % 32 & 1) != 0);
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
    case ListLexer::kBox: case ListLexer::kTicked:
      return true;
    default:
      return false;
  }
}

bool isDigit(char32_t c) { return c >= '0' && c <= '9'; }

// The block comments of the languages lists are kept in: C's and its kin's, HTML's and
// Markdown's, Lua's, Pascal's, Haskell's, and Python's strings that serve as comments; Pascal's
// braces, which are comments only where the list is Pascal's (ListLexer::reset); and text struck
// out, in Markdown and chat ("~~") and in HTML, which its writer withdrew.
constexpr ListLexer::BlockComment kBlockComments[] = {
    {"/*", "*/", false},   {"<!--", "-->", false},       {"--[[", "]]", false},
    {"(*", "*)", false},   {"{-", "-}", false},          {"\"\"\"", "\"\"\"", false},
    {"'''", "'''", false}, {"{", "}", false},            {"~~", "~~", true},
    {"<s>", "</s>", true}, {"<del>", "</del>", true},    {"<strike>", "</strike>", true},
};
const ListLexer::BlockComment* const kBraces = &kBlockComments[7];

char asciiLower(char32_t c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c < 0x80 ? static_cast<char>(c) : '\0';
}

// A word's key goes on with c: its letters in lower case, hashed (FNV-1a); digits are left out.
uint32_t keyWith(uint32_t key, char32_t c) {
  if (isDigit(c)) return key;
  const char32_t folded = c < 0x80 ? static_cast<char32_t>(asciiLower(c)) : c;
  return (key ^ folded) * 16777619u;
}

constexpr uint32_t kKeyStart = 2166136261u;

}  // namespace

void ListLexer::fill() {
  const size_t left = count_ - head_;
  for (size_t k = 0; k < left; ++k) window_[k] = window_[head_ + k];
  head_ = 0;
  count_ = left;
  bool ended = count_ > 0 && window_[count_ - 1] == ListText::kLineEnd;
  while (count_ < kWindow) {
    const char32_t c = ended ? ListText::kLineEnd : text_->next();
    window_[count_++] = c == 0x3001 ? ',' : narrowed(c);  // "、" is a comma
    ended = c == ListText::kLineEnd;
    if (ended && count_ >= kAhead) break;
  }
}

bool ListLexer::at(const char* ascii) {
  for (size_t k = 0; ascii[k] != '\0'; ++k) {  // letters in either case: "<DEL>"
    const char32_t c = peekFar(k);
    if (c != static_cast<unsigned char>(ascii[k]) && (c >= 0x80 || asciiLower(c) != ascii[k])) {
      return false;
    }
  }
  return true;
}

const char* ListLexer::openCommentMark() const {
  return open_ == nullptr || open_->struck ? "" : open_->open;
}

Lexeme ListLexer::token() {
  Lexeme l;
  const char32_t c = peek(0);
  if (c == ListText::kLineEnd) return l;
  if (open_ != nullptr) return comment();
  // A cell that a quote begins, as a table's (CSV) are quoted: its separators are its text, two
  // quotes are a quote, one ends it.
  if (c == '"' && (quotedCell_ || (fieldStart_ && !at("\"\"\"")))) {
    take();
    if (quotedCell_ && peek(0) == '"') {
      take();
    } else {
      quotedCell_ = !quotedCell_;
    }
    l.kind = Token::kWrapper;
    l.sign = c;
    return l;
  }
  if (quotedCell_ && (c == '	' || c == ',' || c == ';' || c == '|')) {
    take();
    l.kind = Token::kOther;
    l.sign = c;
    return l;
  }
  if (c == '	' || c == ',' || c == ';' || c == '|') {
    take();
    while (c == '|' && peek(0) == '|') take();
    l.kind = Token::kSeparator;
    l.sign = c;
    return l;
  }
  if (isWhiteSpace(c)) {
    while (peek(0) != ListText::kLineEnd && peek(0) != '	' && isWhiteSpace(peek(0))) take();
    l.kind = Token::kBlank;
    return l;
  }
  if (hexValue(c) >= 0 || (c == '&' && (peek(1) == 'H' || peek(1) == 'h') && hexValue(peek(2)) >= 0) ||
      (c == '$' && hexValue(peek(1)) >= 0)) {
    return number(c);
  }
  if (isWordChar(c)) return word(kKeyStart, 0, nullptr);
  // A block comment begins where a comment may: not after a line comment's mark, nor in a
  // quoted cell; three quotes at the line's start.
  if (!lineComment_ && !quotedCell_ &&
      (c == '/' || c == '<' || c == '-' || c == '(' || c == '{' || c == '"' || c == '\'' ||
       c == '~')) {
    for (const BlockComment& b : kBlockComments) {
      if (&b == kBraces && !braceComments_) continue;
      if ((b.open[0] == '"' || b.open[0] == '\'') && solid_) continue;
      if (static_cast<unsigned char>(b.open[0]) == c && at(b.open)) {
        take(std::char_traits<char>::length(b.open));
        open_ = &b;
        openLine_ = text_->lineNumber();
        return comment();
      }
    }
  }
  take();
  l.sign = c;
  if (c == '#' || (c == '/' && peek(0) == '/')) {
    if (c == '/') take();
    lineComment_ = true;
    l.kind = Token::kNoteMark;
    return l;
  }
  if ((c == '-' || c == '=') && peek(0) == '>') {  // an arrow: "->", "=>"
    take();
    l.kind = Token::kOther;
    l.sign = kArrow;
    return l;
  }
  if (c == '-' && peek(0) == '-') {
    while (peek(0) == '-') take();
    if (peek(0) == '>') {  // "-->"
      take();
      l.kind = Token::kOther;
      l.sign = kArrow;
      return l;
    }
    lineComment_ = true;
    l.kind = Token::kRangeSign;
    l.sign = kDoubleDash;
    return l;
  }
  if (c == 0x2192 || c == 0x21D2 || c == 0x27F6) {  // the arrows of Unicode's own

    l.kind = Token::kOther;
    l.sign = kArrow;
    return l;
  }
  if (isDash(c) || c == '~' || c == 0x2212 || c == 0x2026 || (c == '.' && peek(0) == '.')) {
    while (c == '.' && peek(0) == '.') take();
    l.kind = Token::kRangeSign;
    l.sign = isDash(c) ? '-' : c;
    return l;
  }
  // A checklist's box, as a wrapper: "[ ]" (kBox) and "[x]" or "[X]" (kTicked), as Markdown
  // writes them, or the ballot box characters.
  if (c == '[' && (peek(0) == ' ' || peek(0) == 'x' || peek(0) == 'X') && peek(1) == ']') {
    l.sign = peek(0) == ' ' ? kBox : kTicked;
    take(2);
  } else if (c == 0x2612) {
    l.sign = kTicked;
  }
  l.kind = isWrapper(l.sign) ? Token::kWrapper : Token::kOther;
  return l;
}

// A block comment, from where the lexer is (past its opening mark, or at a line's start inside
// it) to its closing mark or the line's end.
Lexeme ListLexer::comment() {
  Lexeme l;
  l.kind = Token::kComment;
  l.mark = open_->open;
  l.struck = open_->struck;
  for (;;) {
    if (peek(0) == ListText::kLineEnd) return l;
    if (at(open_->close)) {
      take(std::char_traits<char>::length(open_->close));
      open_ = nullptr;
      l.closed = true;
      return l;
    }
    take();
  }
}

// The rest of a word, after length characters of it (of which head holds the first, in lower
// case, where there are any) whose key is key.
Lexeme ListLexer::word(uint32_t key, uint32_t length, const char* head) {
  char start[8] = {};  // its first characters in lower case, 0 for a character beyond ASCII
  for (uint32_t k = 0; k < length && k < sizeof start; ++k) start[k] = head[k];
  // Its letters in lower case, "_" and digits left out ("Item_ID" as "itemid"); longer than
  // the buffer, no name it is compared with.
  char letters[12] = {};
  size_t letterCount = 0;
  auto addLetter = [&](char32_t c) {
    const char lower = asciiLower(c);
    if (lower >= 'a' && lower <= 'z') {
      if (letterCount < sizeof letters) letters[letterCount] = lower;
      ++letterCount;
    } else if (c != '_' && !isDigit(c)) {
      letterCount = sizeof letters + 1;
    }
  };
  for (uint32_t k = 0; k < length; ++k) {
    if (k < sizeof start) addLetter(static_cast<unsigned char>(head[k]));
    else letterCount = sizeof letters + 1;
  }
  char32_t last[3] = {0, 0, 0};  // its last three characters, as written
  while (isWordChar(peek(0))) {
    const char32_t c = peek(0);
    take();
    key = keyWith(key, c);
    addLetter(c);
    if (length < sizeof start) start[length] = asciiLower(c);
    last[0] = last[1];
    last[1] = last[2];
    last[2] = c;
    ++length;
  }
  Lexeme l;
  l.kind = Token::kWord;
  if (isDigit(last[2]) && joinedLength() != 0) {  // a version: "v2.0.1"
    take(joinedLength());
    l.kind = Token::kJoined;
    return l;
  }
  l.word.key = key;
  auto is = [&](const char* w) {
    const size_t n = std::char_traits<char>::length(w);
    return length == n && std::char_traits<char>::compare(start, w, n) == 0;
  };
  l.word.range = is("to") || is("thru") || is("through");
  l.word.decimal = is("decimal");
  l.word.rem = is("rem");
  l.word.letterFirst = length > 0 && start[0] >= 'a' && start[0] <= 'z';
  // "ID" alone, or at the end of a name: "ItemID", "itemId", "item_id"; not "valid" or "squid";
  // or a name an item's ID is also called by, in any case, with "_" or an "id" after it or not:
  // "graphic", "Item", "tile_id", "ArtID".
  const bool endsInId = length > 2 && (last[2] == 'D' || last[2] == 'd') &&
                        (last[1] == 'I' || (last[1] == 'i' && last[0] == '_'));
  size_t nameLength = letterCount;
  if (nameLength > 2 && nameLength <= sizeof letters && letters[nameLength - 2] == 'i' &&
      letters[nameLength - 1] == 'd') {
    nameLength -= 2;  // "itemid", "graphicid"
  }
  bool idName = false;
  for (const char* name : {"item", "graphic", "tile", "art", "static", "object", "obj", "gfx"}) {
    const size_t n = std::char_traits<char>::length(name);
    idName = idName || (n == nameLength && std::char_traits<char>::compare(letters, name, n) == 0);
  }
  l.word.id = is("id") || endsInId || idName;
  // A letter O, l or I among a number's digits, one of them decimal.
  if (length <= sizeof start) {
    size_t from = length > 2 && start[0] == '0' && start[1] == 'x' ? 2 : 0, to = length;
    if (to > from + 1 && start[to - 1] == 'h') --to;
    uint32_t meant = 0;
    bool digit = false, number = to > from && to - from <= 4;
    char letter = 0;
    for (size_t k = from; k < to && number; ++k) {
      int d = hexValue(static_cast<unsigned char>(start[k]));
      if (start[k] == 'o' || start[k] == 'l' || start[k] == 'i') {
        letter = start[k] == 'o' ? 'O' : start[k] == 'l' ? 'l' : 'I';
        d = start[k] == 'o' ? 0 : 1;
      }
      number = d >= 0;
      digit = digit || (d >= 0 && d < 10 && isDigit(static_cast<unsigned char>(start[k])));
      meant = meant * 16 + static_cast<uint32_t>(d);
    }
    if (number && digit && letter != 0) {
      l.word.letterForDigit = letter;
      l.word.meant = meant;
      l.word.meantNotation = from == 2 ? Notation::kPrefix
                             : to < length ? Notation::kSuffix : Notation::kPlain;
    }
  }
  return l;
}

bool ListLexer::plainLine(Number* n) {
  if (count_ != 0 || open_ != nullptr) return false;
  size_t available = 0;
  const unsigned char* p = text_->lineBytes(&available);
  if (p == nullptr) return false;
  const size_t limit = std::min(available, ListText::kAsciiLineMax + 1);
  size_t i = 0;
  while (i < limit && (p[i] == ' ' || p[i] == '\t')) ++i;
  const bool prefix = i + 2 < limit && p[i] == '0' && (p[i + 1] == 'x' || p[i + 1] == 'X') &&
                      kHexDigits[p[i + 2]] >= 0;
  if (prefix) i += 2;
  // The digits, of which at most 8 are read: their values fit 32 bits, as hexadecimal and as
  // decimal.
  const size_t first = i;
  uint32_t value = 0, decimalValue = 0, kinds = 0;
  for (; i < limit; ++i) {
    const int digit = kHexDigits[p[i]];
    if (digit < 0) break;
    value = value * 16 + static_cast<uint32_t>(digit & 0xF);
    decimalValue = decimalValue * 10 + static_cast<uint32_t>(digit & 0xF);
    kinds |= static_cast<uint32_t>(digit);
  }
  const size_t digits = i - first;
  if (digits == 0 || digits > 8 || !(prefix || (kinds & kDecimalDigit) != 0)) return false;
  // Only blanks after it, and the line's end: no "h", no letter, no point, no tab.
  while (i < limit && p[i] == ' ') ++i;
  if (i >= limit || (p[i] != '\n' && p[i] != '\r')) return false;
  const bool lower = (kinds & kLower) != 0, upper = (kinds & kUpper) != 0;
  n->value = value > 0xFFFF ? 0x10000 : value;
  n->decimalValue = decimalValue > 0xFFFF || lower || upper ? 0x10000 : decimalValue;
  n->digits = static_cast<uint32_t>(digits);
  n->notation = prefix ? Notation::kPrefix : Notation::kPlain;
  n->decimalDigit = true;
  n->lower = lower;
  n->upper = upper;
  text_->takeAsciiLine(i);
  return true;
}

// After decimal digits: the length of what joins more of them to them into one value, or 0.
// Three numbers of decimal digits and more, joined by ":", "/", "." or "-": a time "12:05:33", a
// date "03/14/2024", "14.03.2024" or "2024-03-14", a version "2.0.1", an address "192.168.0.10".
// (Two joined by "." are a fraction, by "-" a range.)
size_t ListLexer::joinedLength() {
  const char32_t sign = peek(0);
  if ((sign != ':' && sign != '/' && sign != '.' && sign != '-') || !isDigit(peek(1))) return 0;
  size_t k = 0;
  int parts = 1;
  while (k + 1 < kFar && peekFar(k) == sign && isDigit(peekFar(k + 1))) {
    ++k;
    while (k < kFar && isDigit(peekFar(k))) ++k;
    ++parts;
  }
  if (k >= kFar || isWordChar(peekFar(k))) return 0;
  return parts >= 3 ? k : 0;
}

// A number from first on: "0x", "0X" or "&H" and hexadecimal digits, or hexadecimal digits and
// perhaps an "h" or "H"; a word when a character of a word follows it; a spreadsheet's number
// or a fraction when it is decimal digits with a decimal point.
Lexeme ListLexer::number(char32_t first) {
  Lexeme l;
  l.kind = Token::kNumber;
  Number& n = l.number;
  uint32_t length = 0;  // and the first characters in lower case, as a word's, should it be one
  char head[8] = {};
  if (first == '0' && (peek(1) == 'x' || peek(1) == 'X') && hexValue(peek(2)) >= 0) {
    take(2);
    n.notation = Notation::kPrefix;
    n.decimalDigit = true;
    head[0] = '0';
    head[1] = 'x';
    length = 2;
  } else if (first == '&') {
    take(2);
    n.notation = Notation::kAmpersand;
  } else if (first == '$') {
    take(1);
    n.notation = Notation::kDollar;
  }
  // The values stop growing once past FFFF. Kept in locals while the digits go by.
  uint32_t value = 0, decimalValue = 0, digits = 0;
  bool decimalDigit = n.decimalDigit, lower = false, upper = false;
  for (;;) {
    const char32_t c = peek(0);
    const int digit = hexValue(c);
    if (digit < 0) break;
    take();
    ++digits;
    const uint32_t d = static_cast<uint32_t>(digit);
    if (value <= 0xFFFF) value = value * 16 + d;
    if (decimalValue <= 0xFFFF) decimalValue = decimalValue * 10 + d;
    decimalDigit |= digit < 10;
    lower |= c >= 'a';
    upper |= digit >= 10 && c <= 'F';
    if (length < sizeof head) head[length] = asciiLower(c);
    ++length;
  }
  n.value = value;
  n.decimalValue = decimalValue;
  n.digits = digits;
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
    // A word after all: its key from its first characters ("Count", "fence", "1a2g").
    uint32_t key = kKeyStart;
    for (uint32_t k = 0; k < length && k < sizeof head; ++k) key = keyWith(key, head[k]);
    return word(key, n.notation != Notation::kAmpersand ? length : 0, head);
  }
  if (n.notation == Notation::kPlain && !n.lower && !n.upper) {
    if (const size_t joined = joinedLength()) {
      take(joined);
      l.kind = Token::kJoined;
      return l;
    }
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
