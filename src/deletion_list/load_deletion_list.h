// loadDeletionList: reads "todelete.txt" into the run's DeletionList, by the rules below (the
// guide's section on the list tells the user what they mean).
//
// The text (ListText), decoded from the file's bytes the same on every platform:
//  - A file that starts with FF FE is UTF-16, little-endian; with FE FF, big-endian; with EF BB BF,
//    8-bit text; the mark is skipped. A file without one is UTF-16 when, in one byte order, its
//    first 64 KiB have no code unit whose high byte is a CR or LF, one that is an ASCII character
//    other than NUL, CR and LF, and one that is a CR or LF (or only ASCII characters), and the
//    file is of even length if it ends within them; else it is 8-bit text.
//  - In UTF-16 a code unit is a character; in 8-bit text a well-formed UTF-8 sequence is, and any
//    other byte is one of Windows' "ANSI" code pages: the quotes, bullet, dashes, ellipsis,
//    guillemets and no-break space that they share (0x82, 0x84, 0x85, 0x8B, 0x91 to 0x97, 0x9B,
//    0xA0, 0xAB, 0xBB) are what they stand for, any other byte a letter.
//  - Lines end at LF, CR LF or a lone CR, and are counted from 1. A Ctrl-Z (0x1A) ends the text;
//    more than blanks, line ends, NULs and Ctrl-Zs after it is warned of, at the Ctrl-Z's line.
//
// A line (readLine), read on its own, yields:
//  - nothing: when it is empty or blanks alone, or a comment, whose first characters after blanks
//    are "#", ";" or "//". Blanks: space, tab, vertical tab, form feed, and the spaces people
//    cannot see: the no-break space, U+2000 to U+200B, U+202F, U+205F, U+3000 and U+FEFF;
//  - an ID: after blanks, an optional "+" and an optional "0x" or "0X", hexadecimal digits whose
//    value is at most FFFF, whatever follows them ("1a2 tree" is 0x1A2);
//  - nothing, and a warning that it is ignored: any other line ("none", "0x", "-1", "10000"), and
//    any line that holds a NUL, as a UTF-16 file read byte by byte does beside each digit.
// An ID's line is warned of, once, by the first of these that holds, and its ID read all the same:
//  - from a word: the ID is letters alone in both cases ("Bed", "Add these"), or a character of a
//    word follows its digits ("Beds" is 0xBED, "1a2g", "Beach"), an "h" or "H" right after digits
//    that hold a decimal one (the 0 of "0x" counts) aside ("10h").
//  - more than four digits, "0x" aside ("0CCA0", "0x0CCCC", "00CCB").
//  - a decimal beside its hexadecimal form: the ID is the decimal one of a value written both
//    ways (below) on its line, in a note too ("1280 (0x0500)", "3274 # 0CCA").
//  - a range: up to a note after "#" or "//", the first word after the ID is a number, and what
//    stands between them, breaks and perhaps the word "to" in either case, holds "to" or a
//    range's sign: "-", "~", "..", the dashes U+2010 to U+2015, the ellipsis, the minus sign, the
//    wave dash and the full-width hyphen and tilde ("0CCA-0CD8", "0x0E75..0x0E80", "0F00 to 0F05").
//  - more IDs: what follows, up to a note, holds any other number ("200,300", "200 300",
//    "F0D trees 2"; but neither "1a2 bed", "0x0E75 - bad fence", "1a2 # 418" nor "0x01A2 (418)").
// A value written both ways is two numbers of which one is decimal digits alone (no "0x", no "h",
// no letter), whose value as a decimal number differs from its hexadecimal one and is the other's
// hexadecimal value ("3274" and "0CCA", "418" and "0x01A2"). The ID the decimal one is warned of,
// as above; the ID the hexadecimal one, the decimal one further on is a note, that says the ID is
// hexadecimal: "0x01A2 (418)", "1A2 418" and "0E75 # 3701" are quiet.
// A number is a word that is hexadecimal digits holding a decimal one (the 0 of "0x" counts),
// "0x" before them or not and "h" after them or not, in either case: a word of the letters A to F
// alone ("bed", "cafe") is a word. A word is a run of ASCII letters and digits, "_", and
// characters beyond ASCII but the punctuation, spaces and signs that lists are written with
// (kBreaks in the .cc).
// The decimal reading of an ID written in decimal digits alone (value at most FFFF) goes with it
// into the list (DeletionList::append), but for a line that holds the ID's value written both ways.
//
// A warning names its line, "todelete.txt:N"; of each kind, the first CappedWarnings::kShown are
// reported, in the order of the lines, then one count of the rest; every line warned of is noted
// in the list (DeletionList::warnedOf). A warning that quotes its line shows it as an editor does,
// in UTF-8: its characters as they are, a tab as <tab>, a control or invisible formatting
// character as <U+XXXX>; the bytes of 8-bit text that are neither UTF-8 nor a character that
// Windows' code pages share as the characters they are in the system's "ANSI" code page
// (Env::ansiText), and a byte that is no character there as \xNN; up to 26 columns (two for a
// wide East Asian character, none for a combining accent), then "...". So every warning, named
// todelete.txt, fits 120 columns. Only the quote is the system's: the IDs and the warnings a list
// yields are the same on every system.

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
