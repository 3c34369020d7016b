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
//  - nothing: when it is empty or blanks (space, tab, vertical tab, form feed) alone, or a
//    comment, whose first characters after blanks are "#", ";" or "//";
//  - an ID: after blanks, an optional "+" and an optional "0x" or "0X", hexadecimal digits whose
//    value is at most FFFF, whatever follows them ("1a2 tree" is 0x1A2);
//  - nothing, and a warning that it is ignored: any other line ("none", "0x", "-1", "10000"), and
//    any line that holds a NUL, as a UTF-16 file read byte by byte does beside each digit.
// An ID's line is warned of as read in part, and its ID read all the same:
//  - from a word (and only that, if both): the ID is letters alone in both cases ("Bed", "Add
//    these"), or a character of a word follows its digits ("Beds" is 0xBED, "1a2g", "Beach"), an
//    "h" or "H" right after digits that hold a decimal one (the 0 of "0x" counts) aside ("10h").
//  - with more IDs: what follows, up to a "#" or "//" that starts a note, holds a word that is
//    hexadecimal digits, "0x" before them or not and "h" after them or not, in either case
//    ("0CCA-0CD8", "200,300", "200 300", "1A2/1A3", "200..300", "10h, 20h", "1a2 bead",
//    "0x01A2 (418)"; but neither "F0D trees by the river" nor "1a2 # bead 418").
// A word is a run of ASCII letters and digits, "_", and characters beyond ASCII but the
// punctuation, spaces and signs that lists are written with (kBreaks in the .cc).
//
// A warning names its line, "todelete.txt:N"; of each kind, the first CappedWarnings::kShown are
// reported, in the order of the lines, then one count of the rest. It quotes its line's code
// units (bytes, or UTF-16 code units): printable ASCII as it is but \" and \\, any other as \xNN
// or (beyond ASCII in UTF-16) \uNNNN, up to the escape that would pass 40 columns, then "...".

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
