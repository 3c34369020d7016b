// What the tool says of the pair: the clauses that end a message with what became of it, the
// words for a file under one of its names that it will not move or remove, or cannot, and the
// advice that goes with a reason the system gave. Each function returns the Status a run ends
// with (or warns with), its outcome said; the driver puts "statics-clean: " before it.
//
// The clauses, one for each outcome a user must tell apart:
//   "nothing was done"                 the run stopped before it changed anything: the folder
//                                      is as it was, and the user must act (the message says how)
//   "no new pair was written"          the run stopped without putting its new pair in place;
//                                      an earlier pair is as it was
//   "the new pair is in place"         the run's new pair stands
//   "the new pair is in place, but a power cut may undo it"
//                                      it stands, but the disk did not confirm it
//   "the next run removes it"          a file the run used on its way stays until the next run
// and, when a step that was to put the earlier pair back failed, the pair the folder holds
// (pairOutcome).

#ifndef STATICS_CLEAN_COMMIT_OUTCOMES_H_
#define STATICS_CLEAN_COMMIT_OUTCOMES_H_

#include <string>

#include "commit/folder_state.h"
#include "file_names.h"
#include "util/env.h"
#include "util/status.h"

namespace statics_clean {

extern const char kNothingDone[];
extern const char kNoNewPair[];
extern const char kNewPairInPlace[];
extern const char kNewPairMayBeUndone[];
extern const char kNextRunRemovesIt[];

// The failure, with its outcome said (Status::withOutcome), and after it, in brackets, the advice
// for the failure's reason, if it has one.
Status ending(const Status& failure, const std::string& outcome);

// What the folder holds for the user when a step that was to put the earlier pair back failed in
// state, as a clause: "no new pair was written" up to kCommitReady, "the new pair is in place" in
// kNewPairInPlace, and in between where the earlier data file is and what the next run does
// about it. It says what to do itself: no advice follows it.
std::string pairOutcome(const FileNames& names, PairState state, bool hadEarlierData);

// The advice for a failure the system gave cause for ("make room on the disk and run again" for
// kNoSpace); null when the cause has none.
const char* adviceFor(Status::Cause cause);

// "a directory", "a symbolic link", ...
const char* describeKind(FileKind kind);

// kForeign: something the tool did not put there, "is a directory, not a file this tool wrote;
// nothing was done (move it away and run again)", or "is not a file this tool wrote; ..." for a
// regular file.
Status notWrittenByTool(const std::string& path, FileKind kind = FileKind::kRegular);

// kForeign: a journal whose record names files other than those beside it.
Status journalMismatch(const std::string& journal);

// kForeign: an input that is a symbolic link to a file under one of the tool's own names, which
// the commit would replace or remove: "is a symbolic link to OUTPUT, which this tool replaces;
// nothing was done (...)".
Status inputLinkedToOutput(const std::string& input, const std::string& output);

// A file that Windows will not let the commit or recovery replace, move or remove, refused before
// anything is done: one another program holds open (an earlier output in a viewer, say, or a
// killed run's leftover); an earlier output that is read-only, which may also be moved away; a
// leftover that is read-only (copied from a disc or an archive, say), which recovery needs.
Status heldByAnotherProgram(const std::string& path);
Status readOnlyOutput(const std::string& path);
Status readOnlyLeftover(const std::string& path);

// The journal could not be written (a full disk, a folder the user may not write): the failure,
// ending with "no new pair was written" (and the advice for its reason).
Status journalNotWritten(const Status& failure);

// A file the run used on its way, which it could not remove once its work was done: "cannot be
// removed; the next run removes it", with the failure's code.
Status leftBehind(const Status& failure, const std::string& path);

}  // namespace statics_clean

#endif  // STATICS_CLEAN_COMMIT_OUTCOMES_H_
