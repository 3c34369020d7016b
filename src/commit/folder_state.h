// The folder of an output pair between two runs: the states it can be in, how a run reads which
// one it is in, and how it recovers from what a failed, killed or powerless run left.
//
// A run's replacement of the pair (OutputPair) takes the folder down the states, one step each,
// and recovery takes it back up to kClean: by an undo, that puts the earlier pair back, while the
// earlier index is still in place, and by a roll forward, that finishes the commit, once the new
// index is. The rows of the table in folder_state.cc say, for each state, what the pair's names
// hold in it, what recovery does from it, the state that leaves, and what the folder holds for
// the user when an undo fails in it (PairOutcome); they are the one statement of the states,
// which OutputPair's steps and the tests name.
//
// Reading the folder establishes the state before anything is moved or removed: every name of
// the pair's holds a regular file or nothing; a temporary stands only beside a journal whose
// first line is whole, and a backup only beside a commit record; once the journal holds a commit
// record, every file that recovery would move or remove is proved to be the one the record names
// (recorded_file.h). Anything else is kForeign: nothing is touched, and the run ends naming what
// it found. A file that recovery would have to move or remove and cannot (read-only, on Windows)
// ends the run the same way, before anything is touched; one that another program holds is
// waited for (hold_wait.h).
//
// Each step of recovery is on disk before the next begins, so that a recovery that is itself cut
// short is read the same way by the run after it.
//
// Two states stay as they are by design. A kill or power cut between the renames of a commit
// leaves a mixed pair under the output names until the next run puts the earlier pair back (no
// rename can replace two files at once). And a temporary beside a journal whose first line is
// whole is taken for that run's, whatever it holds: the run may have been cut off at any byte of
// writing it, so its contents prove nothing, and it is removed.
//
// Only the holder of the run lock (FileNames::lock) may call these: another run's files look
// exactly like a killed run's.

#ifndef STATICS_CLEAN_COMMIT_FOLDER_STATE_H_
#define STATICS_CLEAN_COMMIT_FOLDER_STATE_H_

#include <string>
#include <vector>

#include "commit/outcomes.h"
#include "commit/pair_journal.h"
#include "file_names.h"
#include "util/env.h"
#include "util/status.h"

namespace statics_clean {

// The states, in the order a commit goes through them (the rows in folder_state.cc, in this order).
enum class PairState {
  kClean,           // nothing of a run's
  kJournalOnly,     // a journal, beside the earlier pair
  kWriting,         // the journal's first line, and the temporaries being written
  kCommitReady,     // the commit record, beside the temporaries it names
  kEarlierAside,    // the earlier data file moved to the backup name
  kNewDataInPlace,  // the new data file in place, beside the earlier index
  kNewPairInPlace,  // the new pair in place: the commit is past undoing
  kForeign,         // anything else: no state a run leaves
};

// "clean", "journal only", ...: for messages of tests and traces.
const char* pairStateName(PairState state);

// What the pair's names hold, as the rows look at it. Every temporary and backup present is one
// the journal vouches for; "new" means proved to be the file the commit record names.
struct FolderSight {
  bool journal = false;
  bool record = false;          // the journal holds its commit record
  bool hadEarlierData = false;  // the record names an earlier data file
  bool tempData = false;
  bool tempIndex = false;
  bool backup = false;
  bool data = false;        // "statics0_n.mul"
  bool dataIsNew = false;   // ... and it is the new data file
  bool indexIsNew = false;  // "staidx0_n.mul" is the new index
};

// True when sight is what state's row holds. REQUIRES: state is not kForeign.
bool stateHolds(PairState state, const FolderSight& sight);

struct FolderReading {
  PairState state = PairState::kClean;
  FolderSight sight;
  JournalContents journal;  // when there is a journal
  std::string backup;       // the backup's name, as the journal's version names it
  // kForeign: the name at fault and what is wrong, as the error the run ends with.
  Status foreign;
};

// Looks at the pair's names, reads the journal and proves the files it names, and tells the
// state. Moves, removes and writes nothing. An error means a name could not be looked at, or a
// file not read. Without readBytes, a file is proved by its size alone, its bytes trusted: for
// the run's checks of what it has just done itself.
Status readFolder(Env* env, const FileNames& names, FolderReading* reading, bool readBytes = true);

// Reads the folder and recovers from what a failed, killed or powerless run left, down to
// kClean. In kForeign, touches nothing and returns the error that names what was found (code
// kForeign); so too, with code kIoError, when a file it would move or remove is read-only. Any
// other error means that the folder could not be read, or that a step could not be made: then
// what is left is still a state of the table, which the next run recovers from, and *left (if not
// null) is set to what it holds for the user (outcomeIn). The steps go in the order of the table,
// so that the earlier data file is back in place before any temporary is removed: a temporary
// that cannot be removed (another program holds it past the wait, hold_wait.h) stops recovery
// with the earlier pair whole.
Status recoverOutputPair(Env* env, const FileNames& names, PairOutcome* left = nullptr);

// What the folder holds for the user when a step that was to put the earlier pair back failed in
// state (its row's column). REQUIRES: state is not kForeign.
PairOutcome outcomeIn(PairState state, bool hadEarlierData);

// Refuses, before anything is moved or removed, a file under one of paths that is no regular file
// or that the platform would not let the tool replace or remove (on Windows: read-only), where a
// commit or recovery would stop half way, and every run after it. An earlier output that another
// program holds (earlierOutputs) is refused too, once a run's look at it has waited for it in vain
// (hold_wait.h): the user's last result, open in a viewer, say, which no wait outlasts. One of the
// tool's own leftovers that another program holds is not: such
// a hold, a scanner's, most often ends by itself, and the step that meets it waits for it
// (hold_wait.h).
Status checkMovable(Env* env, const std::vector<const std::string*>& paths, bool earlierOutputs);

// The steps that recovery and a run's own replacement share (the rows use them):
//   removeTemporaries: the temporaries named go (each one present), before the journal that shows
//                      they are the tool's, and the folder is synced;
//   finishCommit:      the backup goes, if there is one (backup is not null), and the folder is
//                      synced; then the journal goes. The journal's removal need not be durable: a
//                      journal that comes back beside the new pair reads as kNewPairInPlace again.
// Each returns the first failure, having made no step after it.
Status removeTemporaries(Env* env, const FileNames& names, bool data, bool index);
Status finishCommit(Env* env, const FileNames& names, const std::string* backup);

// Makes the folder's renames and removals durable; the error says that the folder could not be
// synced.
Status syncFolder(Env* env, const FileNames& names);

// In builds with assertions: reads the folder, through env->forChecks() and without reading the
// bytes of its files, and asserts that it is in state. A folder that cannot be
// read, or read for want of memory, is not checked.
void assertFolderIn(Env* env, const FileNames& names, PairState state);

}  // namespace statics_clean

#endif  // STATICS_CLEAN_COMMIT_FOLDER_STATE_H_
