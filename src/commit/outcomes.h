// What the commit says of the pair, as data: what became of it when a run ended early
// (PairOutcome), and the findings it stops at, a file under one of its names that it will not
// move or remove, or cannot, and a file of its own it could not remove. The commit and its
// recovery give them; the driver has them worded once, at the edge (wording.h), in the error the
// run ends with.

#ifndef STATICS_CLEAN_COMMIT_OUTCOMES_H_
#define STATICS_CLEAN_COMMIT_OUTCOMES_H_

#include <cstdint>
#include <string>

#include "util/env.h"
#include "util/status.h"

namespace statics_clean {

// What became of the pair, one for each outcome a user must tell apart:
enum class PairOutcome {
  kNoNewPair,           // an earlier pair is as it was
  kNewPairMayBeUndone,  // the new pair stands, but the disk did not confirm it
  // A step that was to put the earlier pair back failed: the folder holds a state of the
  // commit's (folder_state.h), which the next run puts right.
  kLeftNoNewPair,
  kLeftJournal,           // an earlier pair is as it was, beside the journal
  kLeftTemporaries,       // an earlier pair is as it was, beside temporaries and the journal
  kLeftEarlierDataAside,  // the earlier index alone, its data file kept as the backup
  kLeftNewDataBesideEarlierIndex,
  kLeftNewDataWithoutIndex,
  kLeftNewPairInPlace,
};

// kForeign: something the tool did not put there, of the kind found, under path.
Status notWrittenByTool(const std::string& path, FileKind kind = FileKind::kRegular);

// kForeign: a journal whose record names files other than those beside it.
Status journalMismatch(const std::string& journal);

// kForeign: an input that is a symbolic link to a file under one of the tool's own names, output,
// which the commit would replace or remove.
Status inputLinkedToOutput(const std::string& input, const std::string& output);

// A file that Windows will not let the commit or recovery replace, move or remove, refused before
// anything is done: an earlier output that another program holds open (a viewer, say); an earlier
// output that is read-only, which may also be moved away; a leftover that is read-only (copied
// from a disc or an archive, say), which recovery needs.
Status heldByAnotherProgram(const std::string& path);
Status readOnly(const std::string& path, bool earlierOutput);

// A file the run used on its way, path, which it could not remove once its work was done, for
// failure: the next run removes it.
Status leftBehind(const Status& failure, const std::string& path);

// What a run says of a file of its own that another program holds, once it has waited a while
// for that program to let go (hold_wait.h): "is in use by another program; waiting up to 5
// seconds for it to be closed", with the wait's bound.
std::string waitingForAnotherProgram(uint64_t boundMicros);

}  // namespace statics_clean

#endif  // STATICS_CLEAN_COMMIT_OUTCOMES_H_
