// Wording: the words of every outcome and finding the user reads, made once, at the edge.
//
// The steps of a run return what they found and what became of the pair as data: a Status (its
// code, cause, file, the system's reason, and the tool's Finding) and, from the commit and its
// recovery, a PairOutcome. wording() turns them into what a message says after its file, in three
// parts, "WHAT; ENDING (ADVICE)":
//   WHAT    the system's reason, or the words of the finding ("is a directory, not a file this
//           tool wrote");
//   ENDING  what came of it: the finding's own ("nothing was done" for a refusal, "nothing will be
//           deleted" for the list, "the next run removes it" for a file left behind), else what
//           became of the pair ("no new pair was written");
//   ADVICE  what to do, where there is something: the finding's own, else the advice for the
//           system's cause ("make room on the disk and run again"), unless the ending says what
//           comes next itself (a folder left for the next run to put right).
// Each outcome and each finding has its words and its ending here, and nowhere else.

#ifndef STATICS_CLEAN_WORDING_H_
#define STATICS_CLEAN_WORDING_H_

#include <string>

#include "commit/outcomes.h"
#include "file_names.h"
#include "util/status.h"

namespace statics_clean {

// What a message says of s after its file: "REASON; no new pair was written (ADVICE)", say. left
// is what became of the pair, for a failure that is no finding of the tool's (a finding has its
// own ending). REQUIRES: !s.ok().
std::string wording(const Status& s, const FileNames& names,
                    PairOutcome left = PairOutcome::kNoNewPair);

// Lines said once the new pair stands, built without allocating, and the warning of a count that
// could not be shown.
extern const char kWarningsLost[];          // memory ran out for the warnings after the commit
extern const char kOutOfMemoryNoNewPair[];  // memory ran out for the error itself
extern const char kStoppedAfterCommit[];    // a stop came too late; "N items deleted)" follows
std::string countNotShown(const std::string& reason);

}  // namespace statics_clean

#endif  // STATICS_CLEAN_WORDING_H_
