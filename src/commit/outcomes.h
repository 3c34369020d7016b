// What the tool says of the pair: what became of it when a run ended early, the words for a file
// under one of its names that it will not move or remove, or cannot, and the advice that goes
// with the cause of a failure. Every clause that says what became of the pair is worded here and
// nowhere else: the commit, recovery and the pass return a PairOutcome, and the driver (or the run
// lock, for a run it stops before anything is done) has it worded once, by ending(), in the error
// the run ends with; the driver puts "statics-clean: " before it.

#ifndef STATICS_CLEAN_COMMIT_OUTCOMES_H_
#define STATICS_CLEAN_COMMIT_OUTCOMES_H_

#include <cstdint>
#include <string>

#include "file_names.h"
#include "util/env.h"
#include "util/status.h"

namespace statics_clean {

// What became of the pair, one for each outcome a user must tell apart (the words are in
// outcomes.cc, "no new pair was written" and the others):
enum class PairOutcome {
  kNothingDone,         // the run stopped before it changed anything; the user must act
  kNoNewPair,           // an earlier pair is as it was
  kNewPairMayBeUndone,  // the new pair stands, but the disk did not confirm it
  // A step that was to put the earlier pair back failed: the folder holds a state of the
  // commit's, which the next run puts right, as the words say; no advice follows them.
  kLeftNoNewPair,
  kLeftJournal,           // an earlier pair is as it was, beside the journal
  kLeftTemporaries,       // an earlier pair is as it was, beside temporaries and the journal
  kLeftEarlierDataAside,  // the earlier index alone, its data file kept as the backup
  kLeftNewDataBesideEarlierIndex,
  kLeftNewDataWithoutIndex,
  kLeftNewPairInPlace,
};

// The failure the run ends with: its outcome worded after it, and, unless the outcome says what
// to do itself, the advice for its cause in brackets. A failure whose outcome was said when it was
// made (the refusals below) keeps it.
Status ending(const Status& failure, PairOutcome outcome, const FileNames& names);

// The advice for a failure the system gave cause for ("make room on the disk and run again" for
// kNoSpace); null when the cause has none. A want of permission is one to read a file the run only
// reads (onlyRead: the list, a map file), else one to write in the folder.
const char* adviceFor(Status::Cause cause, bool onlyRead);

// Lines said once the new pair stands, built without allocating, and the warning of a count that
// could not be shown.
extern const char kWarningsLost[];          // memory ran out for the warnings after the commit
extern const char kOutOfMemoryNoNewPair[];  // memory ran out for the error itself
extern const char kStoppedAfterCommit[];    // a stop came too late; "N items deleted)" follows
std::string countNotShown(const std::string& reason);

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
// anything is done: an earlier output that another program holds open (a viewer, say); an earlier
// output that is read-only, which may also be moved away; a leftover that is read-only (copied
// from a disc or an archive, say), which recovery needs.
Status heldByAnotherProgram(const std::string& path);
Status readOnly(const std::string& path, bool earlierOutput);

// What a run says of a file of its own that another program holds, once it has waited a while
// for that program to let go (hold_wait.h): "is in use by another program; waiting up to 5
// seconds for it to be closed", with the wait's bound.
std::string waitingForAnotherProgram(uint64_t boundMicros);

// A file the run used on its way, which it could not remove once its work was done: "cannot be
// removed; the next run removes it", with the failure's code.
Status leftBehind(const Status& failure, const std::string& path);

}  // namespace statics_clean

#endif  // STATICS_CLEAN_COMMIT_OUTCOMES_H_
