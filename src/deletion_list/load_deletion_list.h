// loadDeletionList: reads "todelete.txt" into the run's DeletionList. A list is written by one
// person, in one style, from one source, so it is read as a whole: its text decoded from the
// whole file, its lines cut into tokens, its layout learnt from all of its lines, then each line
// read by that layout. The grammar, once (the guide's section on the list says it to the user):
//
// Decoding (list_text.h): bytes into lines of characters.
//  - A file that starts with FF FE is UTF-16, little-endian; with FE FF, big-endian; with EF BB BF,
//    8-bit text; the mark is skipped. A file without one is UTF-16 when, in one byte order, its
//    first 64 KiB have no code unit whose high byte is a CR or LF, one that is an ASCII character
//    other than NUL, CR and LF, and one that is a CR or LF (or only ASCII characters), and the
//    file is of even length if it ends within them; else it is 8-bit text.
//  - 8-bit text goes on as UTF-16 where a byte-order mark, or two ASCII characters with a NUL as
//    their high byte, follow it: lines a program that writes UTF-16 appended. The change ends a
//    line.
//  - In 8-bit text a well-formed UTF-8 sequence is its character; a run of other bytes, up to a
//    blank, a control character or the line's end, is in the list's code page: Mac Roman where
//    the first 64 KiB end their lines in a CR alone (an old Mac's text), else the system's "ANSI"
//    code page (Env::decodeAnsi), else Windows-1252. A byte that is no character there is kept as
//    itself: no part of a word, and shown by its value.
//  - Lines end at LF, CR LF or a lone CR, and are counted from 1. A Ctrl-Z (0x1A) followed by
//    nothing but blanks, line ends, NULs and Ctrl-Zs ends the text; followed by more (two files
//    joined by a copy), it ends its line, with a line end right after it, or is nothing at a
//    line's start.
//
// Tokens (list_lexer.h): a line's characters, the full-width forms of ASCII as ASCII and the
// ideographic comma as ",", into:
//  - numbers: hexadecimal digits, with "0x", "0X", "&H" or "$" before them or "h" or "H" after
//    them, or neither; never followed by a letter or digit (then they begin a word: "Beds",
//    "1a2g", and "0x0DO4", "0CCl", a number but for a letter O, l or I, which the word notes);
//  - a spreadsheet's number ("0.00E+00": digits, a point, digits, an exponent), a fraction ("1.5");
//    one value of three numbers of decimal digits and more joined by ":", "/", "." or "-" (a
//    date, a time, a version, an address: "14.03.2024", "2024-03-14", "12:05:33", "v2.0.1");
//  - words: letters and digits that are no number; "to", "thru" and "through" join a range;
//  - blanks (Unicode's White_Space, the zero-width space and the byte-order mark); separators:
//    a tab, ",", ";", "|" (a run of "|" is one); note marks: "#", "//"; range signs: Unicode's
//    dashes (Pd, "-" among them), "--", "~", "..", the ellipsis and the minus sign; arrows: "->",
//    "=>", "-->" and Unicode's; wrappers: quotes, brackets, braces, bullets and a checklist's
//    box ("[ ]", "[x]", "[X]", the ballot boxes); any other sign, symbols, dingbats and emoji
//    among them;
//  - a quoted cell: from a quote at the line's start or after a separator to the quote that ends
//    it, as CSV has it: its separators are signs, two quotes a quote;
//  - block comments, from "/*", "<!--", "--[[", "(*", "{-" or three quotes to "*/", "-->", "]]",
//    "*)", "-}" or three quotes, over lines too; in a list written with "$" (Pascal's), from "{"
//    to "}" too; text struck out, from "~~", "<s>", "<del>" or "<strike>" to "~~", "</s>",
//    "</del>" or "</strike>" (tags in either case), to the line's end at most; none begins
//    after "#", "//" or "--", nor in a quoted cell; three quotes begin one at the line's start
//    only.
//  - words that name an ID: "id", or a name that ends in it ("ItemID", "item_id"), or "item",
//    "graphic", "tile", "art", "static", "object", "obj", "gfx" with "id" after them or not, in
//    any case, "_" and digits left out ("Tile_ID", "itemid").
//
// The layout (list_reading.h), from every line that holds more than blanks, comments and signs:
//  - the separator: the one that stands the same number of times on the most lines that hold a
//    number, two of them and half of them at least (a tab, then ";", ",", "|", where they tie);
//    and the ID's field under it: the one a heading's cell names ("ID", "Item ID"), else the one
//    that holds a number hexadecimal beyond doubt (a letter or a notation) on most lines, else
//    the one that holds the first number on most lines. Without one, a list whose lines most
//    often begin with words before their number has its IDs after those words;
//  - the IDs' style: the notation and number of digits that most IDs written with a decimal
//    digit or a notation have (the fewer digits where they tie), every ID of a line counted,
//    those where the layout puts them (first on their lines, or after words); each is the
//    list's style where three IDs and more, and more than half of them, have it (digits: three
//    and more);
//  - the places where IDs in that style stand: a line's bullet, the wrapper right before the
//    ID, and its label (the words before a ":", "=" or an arrow) or whether words stand before it;
//  - a heading: the first such line, with no number, in a list of fields, that holds the
//    separator, is not bracketed ("{ trees, bushes }") and holds no number with a letter for a
//    digit;
//  - whether IDs stand first on their lines: without fields, three lines and more, and most
//    lines that hold a number, have no word before it;
//  - directives: no line but comments holds a number, and each comment that does begins with
//    "#" and a word right after it ("#define OAK 0x0CCA"): then "#" and its word begin lines,
//    no comment, and the evidence is gathered once more so;
//  - a numbered list: two lines and more begin "N. " or "N) " with N counting 1, 2, ... in the
//    order of the lines, and they are most of the lines that begin so;
//  - comments that hold IDs, where no line holds a number;
//  - its own comment marks: a sign that begins a line of words, but that begins fewer than half
//    of the lines that hold a number, counting those where a number comes first after it and
//    those that hold an ID beyond doubt (hexadecimal beyond doubt, or a value of a label that
//    names an ID): a sign that begins most lines of IDs is the format, a bullet, a box or a tag
//    ("- [x] 0x0CCA", "<item id="0x0CCA" />"). A bracket that closes on its line, or a quote
//    right after a word, is a wrapper; a bracket that opens is never a mark;
//  - written as code: most lines that hold a number, and two IDs and more, write their IDs as
//    code does: quoted or bracketed, after "=", with a "," after them before another ID, a note
//    or the line's end ("0x0CCA,", "0x0E75, -- moss"), or a bracket that closes after them;
//  - a checklist of boxes ticked and not: lines of IDs with a box, some ticked, some not;
//  - labelled: most lines that hold a number, two at least, hold their ID after a label;
//  - the places that hold most of the IDs (more than half, two at least): a label on every
//    line ("ID: 0x0CCA") is the list's layout;
//  - decimal: every ID is decimal digits alone, none above 65535, and one is above FFFF as
//    hexadecimal ("12000"), or a line before the first ID, a comment too, with no number, says
//    "decimal" or "dec" ("ID (dec)"), or every ID is a JSON number (a JSON key's value,
//    unquoted): then every number of decimal digits alone is read as decimal.
// How the layout reads the list is said once, where it reads an ID beyond a line's first field
// and where it reads decimal numbers.
//
// A line: after blanks, a comment ("#", "//", ";", "--" or "REM" first, a block comment alone, or
// one of the list's own comment marks) yields nothing. Else, past wrappers, a bullet ("-", "+" or a
// wrapper, then a blank; a dash right before a number of three digits and more or with a notation,
// as IDs are never negative; a box), a table's first "|", the line's number in a numbered list
// (decimal digits alone), and a label ("Trees:", "ids =", "fence ->": the words since the last
// value before ":", "=" or an arrow; letters A to F alone among them are words: "bad fence:
// 0x0851"), the ID is the number where the layout puts it: the layout's field (in it, the first
// number written in the list's style after words: "dc.w $0CCA"); or, without fields, the line's
// first number, a number after words written in the list's style (words and a "#" right before it
// are its name: "Item #0CCE"), or after the first words. In a JSON object, the value of a key that
// names an ID ("id", "itemId", "graphic") is the ID, whatever stands before it, and other keys'
// values after it are theirs; so in any line of labelled values ("ID: 0x0CCA  Hue: 0",
// key="value"), but where the ID stands first on its line. Before the ID, the value of a label that
// names no ID ("map = 0", "Count=3"), written unlike the list's IDs and not hexadecimal beyond
// doubt (in the first reading, one or two decimal digits), or after words of that value ("utf-8"),
// is the label's: no number of the list. Where no number stands where the layout puts the ID, one
// written in the list's style or hexadecimal beyond doubt after words or signs is the ID after all
// ("Graphic 0x0CCA", "/0CCB"). A word of letters in both cases ("Bed"), or of letters and "h" where
// the IDs are not written with "h" ("each"), is a word; without fields, where the ID is not written
// in the list's style, the first number after it that is becomes the ID ("dead tree = 0CCA", "3
// trees 0CCA"). What follows the ID: a range's sign or "to" and a number, the range's end (an end
// of fewer digits right after a sign right after the ID replaces the ID's last digits: "0725-27");
// numbers with only blanks, separators and wrappers between them, more IDs, up to a note; a word, a
// note, and numbers in it are counts, as letters A to F alone are words; a label after words,
// another group's IDs (where no ID follows it, words of the note; after an ID that stands first on
// its line, only IDs hexadecimal beyond doubt written as the list's, else words of its note:
// "0x0CE3 palm  x=1234"); a note mark, or "--" after more IDs, a range or words, or "--" and a
// word, a note, unread. A symbol is a sign. In a list of fields, a number of another field is that
// field's, but where the list has no heading and it is written as the IDs are. The ID's value
// written in decimal beside it ("0x01A2 (418)") is a note, anywhere; the hexadecimal form of the
// value of decimal digits beside them ("1280 (0x0500)") is that ID.
// Each line is of the first kind of kLineKinds (list_reading.cc) that holds, which says what it
// yields and what is said of it, as a warning or as a reading to check:
//  - a NUL character: nothing, warned (a UTF-16 list read as 8-bit text holds them);
//  - text struck out, and no ID outside it: nothing, said as withdrawn (warned);
//  - a box not ticked, in a checklist of boxes ticked and not: nothing, warned (a ticked box is
//    the writer's choice; the box can be ticked and the tool run again);
//  - a comment that holds an ID, in a list of only such comments: nothing, warned ("#" starts a
//    comment);
//  - a comment of the list's own mark that holds a number in the list's style or hexadecimal
//    beyond doubt: nothing, warned;
//  - blank, a comment, signs alone ("[", "|---|"), a heading (the layout's; or no ID, and words
//    that end in ":" or in a bracket that opens, or in brackets alone: "[Keep]"): nothing, quiet;
//  - a directive of no number ("#endif") where lines begin with directives: nothing, quiet;
//  - a spreadsheet's number where the ID stands: nothing, warned (how to keep IDs as text);
//  - a fraction, a negative number, a number above FFFF there: nothing, warned;
//  - decimal digits alone written unlike the list's style (another notation, or another number
//    of digits), not first on the line and where no ID in its style stands: nothing, warned;
//  - no number there, and a word that is a number but for a letter O, l or I: nothing, warned
//    ("O" is a letter, not zero), with the number to write;
//  - no number there, and a date, a time, a version or an address among words: nothing, quiet;
//  - no ID, and a label's own value (a number; words too where the list is labelled: "name:
//    oak"), or in a list written as code no number ("const", "End Sub"): nothing, quiet;
//  - no number there: nothing, warned (how to write an ID);
//  - letters A to F alone with words after them ("bed near the door", "a smaller one"): read
//    where written as the list's IDs are (notation and number of digits), else not; warned
//    either way; where the list has no ID with a decimal digit, not read even alone;
//  - more digits than 4 and than the list's IDs have ("0CCA0" where "0x00CCA" is no house style):
//    the ID, warned;
//  - a number in the list's style or hexadecimal beyond doubt where no ID stands, read after
//    all: the ID, warned;
//  - the ID in another field than the layout's: the ID, warned;
//  - decimal digits with their value's hexadecimal form beside them: that form, said;
//  - decimal digits alone written unlike the list's style, whose decimal reading is another ID
//    or that lack the list's notation ("3" among "0x0CCA"): the ID, warned, with its decimal
//    reading;
//  - an ID of a digit fewer or more than the list's style has, but with an "h" after it: the ID,
//    warned (a digit lost or doubled);
//  - a range that runs backwards, whose ends are in different notations where one may be decimal,
//    or that spans more than kRangeMax IDs: its first ID, warned;
//  - a range with a number in its note that may be an ID (written as the list's IDs are, or
//    hexadecimal beyond doubt and written as its first ID is: "0CCA-0CD8 except 0CD0"): every
//    ID it spans, warned, naming that number;
//  - a range: every ID it spans, said;
//  - IDs under a second label on the line ({"delete": [...], "keep": [...]}), none of which names
//    an ID: them all, warned;
//  - more IDs written alike (as the ID is, or all hexadecimal beyond doubt, none unlike the
//    list's style), a note after them or not: them all, said;
//  - more numbers not so written, or a number in a note written as the list's IDs are: the first
//    ID, warned;
//  - words before and after the ID where the list's IDs stand first on their lines, but a label
//    that stands before most IDs: the ID, warned;
//  - else the ID, quiet. One ID a line, with or without "0x", a note after it, is always read so.
// A line that heads a group of IDs (a heading on a line of its own, or a label and a bracket
// that opens: "keep": [...]; not a label with its IDs on its line) after the list's first ID is
// warned of, with the number of IDs read in
// its group, to the next such line. A block comment that does not end is warned of where it
// begins. Each is said in place of what the line's kind says: one thing is said of a line, and
// what is said comes in the order of the lines (the decimal reading of the list at the line
// that shows it). The decimal reading of an ID written in decimal digits alone (value at most FFFF) goes
// with it into the list (DeletionList::append), but where its value is written both ways on its
// line or the list is read as decimal; IDs a range spans past its first are marked as such.
//
// A warning or reading names its line, "todelete.txt:N"; of each kind, the first
// CappedWarnings::kShown are said, in the order of the lines, then one count of the rest; every
// line warned of is noted in the list (DeletionList::warnedOf). A quote shows its line as an
// editor does, in UTF-8 (ListText::quote): up to 26 columns (two for a wide East Asian
// character, none for a combining accent), then "...". So every line said, named todelete.txt,
// fits 120 columns.

#ifndef STATICS_CLEAN_DELETION_LIST_LOAD_DELETION_LIST_H_
#define STATICS_CLEAN_DELETION_LIST_LOAD_DELETION_LIST_H_

#include <string>

#include "deletion_list/deletion_list.h"
#include "util/env.h"
#include "util/reporter.h"
#include "util/status.h"

namespace statics_clean {

// Appends the IDs of the list file at path ("todelete.txt", FileNames::list) to list, in the
// order of the lines.
// Returns kNotFound when the file does not exist, which is not a failure of the run: the pass
// still runs and repacks the pair with nothing deleted. Any other failure (the file cannot be
// opened or read to its end, or the list does not fit in memory) is, since a run with part of the
// list would keep records the user asked to delete.
// REQUIRES: env, list and reporter are not null.
Status loadDeletionList(Env* env, const std::string& path, DeletionList* list, Reporter* reporter);

}  // namespace statics_clean

#endif  // STATICS_CLEAN_DELETION_LIST_LOAD_DELETION_LIST_H_
