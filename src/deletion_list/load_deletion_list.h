// loadDeletionList: reads "todelete.txt" into the run's DeletionList.
//
// The file is read in binary and decoded here, so that every platform reads the same list:
//  - a UTF-8 byte-order mark at the start is skipped;
//  - a file that starts with FF FE or FE FF is UTF-16 text, little- or big-endian; so is a file
//    without a byte-order mark whose NUL bytes say it is (see unmarkedEncoding in the .cc);
//  - any other file is 8-bit text: UTF-8 when it starts with a UTF-8 byte-order mark or its first
//    64 KiB are well-formed UTF-8, else "ANSI", one of Windows' 8-bit code pages (see isUtf8);
//  - a Ctrl-Z character (0x1A) ends the text; text after it (more than blanks, line ends, NULs and
//    Ctrl-Z characters) is reported once, with the Ctrl-Z's line;
//  - the lines are parsed as ListParser describes. A line that yields no ID, one whose ID is read
//    from a word, and one of which only the first ID is read, are reported to the
//    Reporter as "todelete.txt:N" (of each kind the first CappedWarnings::kShown, then one count
//    of the rest) and the reading goes on.

#ifndef STATICS_CLEAN_DELETION_LIST_LOAD_DELETION_LIST_H_
#define STATICS_CLEAN_DELETION_LIST_LOAD_DELETION_LIST_H_

#include <cstddef>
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
