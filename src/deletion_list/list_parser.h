// ListParser: turns the text of a deletion list into item IDs, one line at a time.
//
// The text arrives as a stream of characters (bytes of an 8-bit file, or code units of a UTF-16
// file), in pieces of any size, so that a file of any length is read in fixed memory. Rules:
//
//  - A line ends at LF, at CR LF, or at a lone CR. Each line yields at most one ID.
//  - A line yields an ID when, after optional blanks (space, tab, vertical tab, form feed), an
//    optional "+" and an optional "0x" or "0X", it has one or more hexadecimal digits whose value
//    is at most FFFF. Whatever follows the digits gives no ID: "1a2 tree" is 0x1A2 alone.
//  - A line that yields an ID is reported as read in part when its ID is read from a word, or
//    when more IDs follow it; a line that is both is reported once, as the first. It yields its
//    ID all the same, so that a list gives the same IDs as it always has.
//     - Read from a word, more likely a heading or a note than an ID: a character that is not a
//       break (below) follows the ID's digits at once ("Beds" is 0xBED; "1a2g"); or the ID is
//       letters alone in both cases ("Bed", "Add these"). An "h" or "H" right after digits that
//       hold a decimal one is hexadecimal's suffix ("10h" is 0x10), unless a character that is
//       not a break follows it; after letters alone it goes on a word ("Beach").
//     - More IDs: what follows the ID, up to a "#" or "//" that starts a note, cut into words at
//       breaks, has a word that is a hexadecimal number, with or without "0x" before it or "h"
//       after it ("10 20", "0CCA-0CD8", "200,300", "1A2/1A3", "200..300", "10h, 20h",
//       "1a2 bead"; not "1a2 # bead 418").
//     - The breaks: every ASCII character but letters, digits and "_"; beyond ASCII, the
//       punctuation, spaces and signs that lists are written with (see isBreakBeyondAscii).
//  - The text is UTF-8 (ASCII included), "ANSI" (one of Windows' 8-bit code pages) or UTF-16.
//    Beyond ASCII, what follows an ID in UTF-8 text is read as UTF-8 where its bytes are
//    well-formed; a byte that is not part of one (or of one cut short), and any byte of an ANSI
//    text, is a character of those code pages: their quotes, bullet, dashes, ellipsis, guillemets
//    and no- break space (0x82, 0x84, 0x85, 0x8B, 0x91 to 0x97, 0x9B, 0xA0, 0xAB, 0xBB) are breaks,
//    any other is a letter of a word.
//  - A comment line, whose first characters after blanks are "#", ";" or "//", yields nothing and
//    is not reported.
//  - An empty line, or one of blanks only, yields nothing and is not reported.
//  - A line that holds a NUL character anywhere yields nothing and is reported: no text of an ID
//    has one, and a NUL beside a digit is what a UTF-16 file read byte by byte looks like.
//  - Any other line yields nothing and is reported as ignored, with its number and its text.
//
// A reported line's text is shown in at most kShownColumnsMax printable ASCII characters, then
// "..." if it is cut (see shownText in the .cc), so that a warning is one line of bounded length
// whatever the list holds.
//
// Text ends where the caller stops feeding (a Ctrl-Z is handled by the caller, which stops there).

#ifndef STATICS_CLEAN_DELETION_LIST_LIST_PARSER_H_
#define STATICS_CLEAN_DELETION_LIST_LIST_PARSER_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace statics_clean {

class ListParser {
 public:
  // Called for each ID, in the order of the lines, with the number of its line (from 1).
  using IdSink = std::function<void(uint16_t itemId, uint64_t lineNumber)>;
  // Why a line that yields an ID is read in part (see the rules above).
  enum class ReadInPart { kFromWord, kMoreIdsFollow };
  // Called, after the IdSink, for a line that is read in part: its number, the ID read from it,
  // why, and its text as it is shown.
  using PartlyReadSink = std::function<void(uint64_t lineNumber, uint16_t itemId, ReadInPart why,
                                            const std::string& shownText)>;
  // Called for each line that is not blank or a comment but yields no ID: its number (from 1) and
  // its text as it is shown.
  using IgnoredSink = std::function<void(uint64_t lineNumber, const std::string& shownText)>;

  // A shown text holds at most this many characters of the line's escaped text, then "...".
  static constexpr size_t kShownColumnsMax = 40;

  // What the characters fed are: bytes of UTF-8 text (ASCII included), bytes of an "ANSI" text
  // (one of Windows' 8-bit code pages), or UTF-16 code units.
  enum class Text { kUtf8, kAnsi, kUtf16 };

  ListParser(Text text, IdSink onId, PartlyReadSink onPartlyRead, IgnoredSink onIgnored);

  void feed(uint32_t ch);
  // The number of the line the next character is on (from 1).
  uint64_t lineNumber() const { return lineNumber_; }
  // Ends the text: a last line without a line end is parsed as any other.
  void finish();

 private:
  // Where a line is: before its ID (kBlanks to kAfterPrefix), in its digits, after them (kRest),
  // or in a line that yields no ID (kInvalid, kComment, kSlash: a "/" that may open a comment).
  enum Phase {
    kBlanks,
    kAfterSign,
    kAfterZero,
    kAfterPrefix,
    kDigits,
    kRest,
    kInvalid,
    kSlash,
    kComment
  };
  // Where the rest of a line, after its ID, is: between words, in a word that is so far a number
  // ("0", "0x", digits, digits and "h") or is not one, or past a word that was a number.
  enum RestWord { kBetween, kZero, kPrefix, kNumber, kNumberH, kNotNumber, kFound };
  // How the ID's digits end: the next character will tell (kOpen), an "h" was read and the next
  // character will tell (kAfterH), or they are told.
  enum IdEnd { kOpen, kAfterH, kTold };

  void noteIdDigit(uint32_t ch);
  bool idInLettersOnly() const;  // no decimal digit, and so no "0x" either
  void restUnit(uint32_t unit);
  void endBrokenSequence();
  void scanRest(uint32_t ch);
  void endLine();
  std::string shownText() const;

  Text text_;
  IdSink onId_;
  PartlyReadSink onPartlyRead_;
  IgnoredSink onIgnored_;

  uint64_t lineNumber_ = 1;
  bool lineHasChars_ = false;
  bool lineHasNul_ = false;
  bool afterCr_ = false;
  Phase phase_ = kBlanks;
  uint32_t value_ = 0;  // saturates just above 0xFFFF
  RestWord restWord_ = kBetween;
  IdEnd idEnd_ = kOpen;
  // The kinds of character the ID's text holds.
  enum IdDigit : uint8_t { kDecimalDigit = 1, kLowerLetter = 2, kUpperLetter = 4 };
  uint8_t idDigits_ = 0;
  bool wordGoesOn_ = false;     // the ID's digits start a longer word
  bool restInComment_ = false;  // past a "#" or "//" after the ID
  bool afterSlash_ = false;     // the last character after the ID was a "/"
  // A UTF-8 sequence of the rest of an 8-bit line that is not yet whole: its bits so far, and how
  // many more bytes it needs.
  uint32_t utf8Code_ = 0;
  int utf8Needed_ = 0;
  uint8_t utf8Bytes_[4];  // its bytes so far
  int utf8Taken_ = 0;
  uint32_t utf8Low_ = 0x80;  // the range of the sequence's next byte
  uint32_t utf8High_ = 0xBF;
  // The start of the line as read, escaped only if the line is reported. Each character is shown
  // in one column at least, so no more are ever shown.
  uint32_t start_[kShownColumnsMax + 1];
  size_t lineChars_ = 0;
};

}  // namespace statics_clean

#endif  // STATICS_CLEAN_DELETION_LIST_LIST_PARSER_H_
