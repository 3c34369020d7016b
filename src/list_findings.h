// reportListFindings: what the run says about the list once the pass has read the map.
//
// A listed ID that deleted nothing is most often not the ID its writer meant, and the map is the
// evidence of what was meant. After the count, in the order of the list, once per item at its
// first line:
//  - An ID written in decimal digits alone, of which the map holds no record, while it holds a
//    record of the ID's decimal reading, looks decimal: "\"3274\" is read as 0x3274; if it is the
//    decimal 3274, write 0CCA".
//  - Any other ID of which the map holds no record: "no record of item 0x3274 was found"; but not
//    an ID that a range spans past its first, which the map need not hold.
//  - A list whose IDs are all written in decimal digits alone, however few, of which the map
//    holds both readings (a full map holds nearly every ID) cannot be told apart ID by ID: it gets
//    one line for the whole list.
// Nothing of the first two is said at a line the reader already warned of (DeletionList::
// warnedLines): a line gets one warning. Of each kind, the first CappedWarnings::kShown, then a
// count of the rest. Last, when anything
// was said about the list, by its reader or here, one line sums up how many IDs were read and how
// many of its lines were warned of, so that such a run does not end looking like a plain success.

#ifndef STATICS_CLEAN_LIST_FINDINGS_H_
#define STATICS_CLEAN_LIST_FINDINGS_H_

#include <string>

#include "deletion_list/deletion_list.h"
#include "statics/clean_statics.h"
#include "util/reporter.h"

namespace statics_clean {

// REQUIRES: summary is what the pass made of list; reporter is not null.
void reportListFindings(const DeletionList& list, const CleanSummary& summary,
                        const std::string& listPath, Reporter* reporter);

}  // namespace statics_clean

#endif  // STATICS_CLEAN_LIST_FINDINGS_H_
