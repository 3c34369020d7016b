// Text: the tool's one place for characters and their encodings.
//
// UTF-8 encoding and decoding, the two 8-bit code pages the tool carries itself (Windows-1252,
// the "ANSI" page of Western Windows, and Mac Roman, an old Mac's), the classes of characters that
// Unicode's own tables give and that reading a list needs (White_Space, Dash_Punctuation, the
// full-width forms), how many columns a character takes on a console, and an item ID as a user
// writes it. Nothing here asks the system: the system's own "ANSI" code page is the Env's
// (Env::decodeAnsi).

#ifndef STATICS_CLEAN_UTIL_TEXT_H_
#define STATICS_CLEAN_UTIL_TEXT_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace statics_clean {

// What a code page gives for a byte that is no character in it.
constexpr char32_t kNoCharacter = 0xFFFD;

// Appends c to out in UTF-8. REQUIRES: c is at most U+10FFFF.
void appendUtf8(char32_t c, std::string* out);

// The characters of text, which is well-formed UTF-8 (as appendUtf8 makes it).
std::u32string utf8Characters(const std::string& text);

// The length of the well-formed UTF-8 sequence that starts at p, with n bytes readable there, or
// 0 when none does: no overlong form, no surrogate, nothing above U+10FFFF, nothing cut short.
// Sets *c to its character.
size_t utf8Sequence(const unsigned char* p, size_t n, char32_t* c);

// The 8-bit code pages the tool carries. Bytes below 0x80 are ASCII in both.
enum class CodePage { kWindows1252, kMacRoman };
// The character that byte is in page; kNoCharacter where it has none (5 bytes of Windows-1252).
char32_t codePageCharacter(CodePage page, unsigned char byte);

// Unicode's White_Space, with the zero-width space and the byte-order mark, which an editor
// shows as nothing either: the blanks of a line.
inline bool isWhiteSpace(char32_t c) {
  if (c < 0x80) return (c >= 0x09 && c <= 0x0D) || c == 0x20;
  return c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200B) || c == 0x2028 ||
         c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}
// Unicode's Dash_Punctuation (Pd): "-", the dashes, the wave dash and their kind.
bool isDash(char32_t c);
// The full-width forms of ASCII (U+FF01 to U+FF5E), as an input method types them, as the ASCII
// characters they stand for (0xFEE0 less, as NFKC has them); any other character as it is.
inline char32_t narrowed(char32_t c) { return c >= 0xFF01 && c <= 0xFF5E ? c - 0xFEE0 : c; }

// Characters an editor shows as nothing, or as a box: controls and the invisible formatting ones.
bool isInvisible(char32_t c);
// The columns a character takes on a console: 2 for the wide ones of East Asian scripts, 0 for a
// combining accent, else 1.
size_t columnsOf(char32_t c);

// An item ID as a user writes it in the list: four hexadecimal digits, "0CCA".
std::string writtenId(uint16_t itemId);

}  // namespace statics_clean

#endif  // STATICS_CLEAN_UTIL_TEXT_H_
