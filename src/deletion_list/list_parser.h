// ListParser: turns the text of a deletion list into item IDs, one line at a time.
//
// The text arrives as a stream of characters (bytes of an 8-bit file, or code units of a UTF-16
// file), in pieces of any size, so that a file of any length is read in fixed memory. Rules:
//
//  - A line ends at LF, at CR LF, or at a lone CR. Each line yields at most one ID.
//  - A line yields an ID when, after optional blanks (space, tab, vertical tab, form feed), an
//    optional "+" and an optional "0x" or "0X", it has one or more hexadecimal digits whose value
//    is at most FFFF. Whatever follows the digits gives no ID: "1a2 tree" is 0x1A2 alone.
//  - A line that yields an ID is reported as read in part when what follows its digits reads as
//    more IDs: cut into words at blanks, commas, semicolons and dashes, it has a word that is a
//    hexadecimal number, with or without "0x" ("10 20", "0CCA-0CD8", "200,300", "1a2 bead").
//    Such a line most often means more IDs than the one it yields; it yields that one all the
//    same, so that a list gives the same IDs as it always has.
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
  // Called, after the IdSink, for a line whose ID is followed by what reads as more IDs: its
  // number, the ID read from it, and its text as it is shown.
  using PartlyReadSink =
      std::function<void(uint64_t lineNumber, uint16_t itemId, const std::string& shownText)>;
  // Called for each line that is not blank or a comment but yields no ID: its number (from 1) and
  // its text as it is shown.
  using IgnoredSink = std::function<void(uint64_t lineNumber, const std::string& shownText)>;

  // A shown text holds at most this many characters of the line's escaped text, then "...".
  static constexpr size_t kShownColumnsMax = 40;

  // wideText: the characters are UTF-16 code units rather than bytes; it changes only how the text
  // of a reported line is shown.
  ListParser(bool wideText, IdSink onId, PartlyReadSink onPartlyRead, IgnoredSink onIgnored);

  void feed(uint32_t ch);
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
  // ("0", "0x", digits) or is not one, or past a word that was a number.
  enum RestWord { kBetween, kZero, kPrefix, kNumber, kNotNumber, kFound };

  void scanRest(uint32_t ch);
  void endLine();
  std::string shownText() const;

  bool wideText_;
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
  // The start of the line as read, escaped only if the line is reported. Each character is shown
  // in one column at least, so no more are ever shown.
  uint32_t start_[kShownColumnsMax + 1];
  size_t lineChars_ = 0;
};

}  // namespace statics_clean

#endif  // STATICS_CLEAN_DELETION_LIST_LIST_PARSER_H_
