#include "util/env.h"

namespace statics_clean {

// Windows-1252, as env.h says why: 0xA0 to 0xFF are the Latin-1 characters of the same codes,
// 0x80 to 0x9F the characters below, U+FFFD where the page has none.
std::string Env::ansiText(const std::string& bytes) {
  static constexpr char16_t kFrom80[32] = {
      0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,  // 0x88
      0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178,  // 0x98
  };
  std::string text;
  for (const char byte : bytes) {
    const unsigned b = static_cast<unsigned char>(byte);
    const unsigned c = b < 0x80 ? b : b < 0xA0 ? kFrom80[b - 0x80] : b;
    if (c < 0x80) {
      text += static_cast<char>(c);
    } else if (c < 0x800) {
      text += static_cast<char>(0xC0 | c >> 6);
      text += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      text += static_cast<char>(0xE0 | c >> 12);
      text += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      text += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return text;
}

}  // namespace statics_clean
