// OutputPair: one run's replacement of "statics0_n.mul" and "staidx0_n.mul", both or neither, so
// that a power cut at any moment leaves one pair or the other once the next run has recovered.
//
// The replacement takes the folder down the states of folder_state.h, one step each; the object
// keeps the state it has taken the folder to, and, where the build has assertions, each step
// reads the folder and asserts that it holds that state:
//   1. begin():        the earlier outputs are checked to be replaceable; the journal is created
//                      with its first line, synced, and the folder synced        -> kJournalOnly
//   2. createData(), createIndex(): the temporaries are written, synced and closed
//                      by the caller, their bytes' digests taken as they go      -> kWriting
//   3. commit():       the commit record is appended to the journal and synced,
//                      and the folder synced                                     -> kCommitReady
//   4.                 an earlier data file is moved to the backup name          -> kEarlierAside
//   5.                 the new data file is renamed to "statics0_n.mul"          -> kNewDataInPlace
//   6.                 the new index is renamed to "staidx0_n.mul": from here the
//                      new pair stands, and there is no going back              -> kNewPairInPlace
//   7.                 the backup is removed, and the folder synced; then the journal
//                      is removed (finishCommit, as recovery finishes a commit)  -> kClean
// Each rename is followed by a sync of the folder, so that no later change is on disk without an
// earlier one. A run that ends before step 3 removes what it wrote (abandon()); a commit that
// fails at steps 3 to 6 is undone as recovery undoes it, and one that fails at step 7 leaves the
// rest to the next run.
//
// REQUIRES of every call: the caller holds the run lock (run_lock.h).

#ifndef STATICS_CLEAN_COMMIT_OUTPUT_PAIR_H_
#define STATICS_CLEAN_COMMIT_OUTPUT_PAIR_H_

#include <memory>

#include "commit/content_digest.h"
#include "commit/folder_state.h"
#include "file_names.h"
#include "util/env.h"
#include "util/reporter.h"
#include "util/status.h"

namespace statics_clean {

class OutputPair {
 public:
  // reporter: where a failure whose undo failed too is told, before the undo's failure is
  // returned.
  OutputPair(Env* env, const FileNames& names, Reporter* reporter);
  // Abandons a replacement begun and not committed, also when an allocation failure unwinds.
  ~OutputPair();
  OutputPair(const OutputPair&) = delete;
  OutputPair& operator=(const OutputPair&) = delete;

  // Step 1. Refuses, before anything is written, an earlier output that cannot be replaced (read-
  // only, or held by another program), and an input that is a symbolic link to a file under one
  // of the names the commit replaces, moves or removes; then starts the journal.
  // REQUIRES: state() is kClean (recoverOutputPair returned ok), and begin() not called before.
  Status begin();

  // Step 2: the temporaries, created new. REQUIRES: state() is kJournalOnly or kWriting.
  Status createData(std::unique_ptr<WritableFile>* file);
  Status createIndex(std::unique_ptr<WritableFile>* file);

  // Steps 3 to 7. REQUIRES: state() is kWriting; both temporaries complete, synced and closed.
  // On success the new pair stands and is on disk to stay; a backup or journal that could not be
  // removed then is no failure: *warning names it (else it is ok), and the next run removes it.
  // On failure, *left says what became of the pair: until step 6, the commit is undone and no new
  // pair was written, unless the undo fails too, which the reporter is told the first failure
  // for, and whose own failure is returned, with where it left the pair; after step 6, the
  // folder's sync failed, and the new pair stands unconfirmed, with the journal and the backup
  // kept for the next run.
  Status commit(Status* warning, PairOutcome* left);

  // Undoes a replacement that has not reached step 3: the temporaries this run created, then the
  // journal. Errors are not returned: there is nothing more a failing run can do. Stops at the
  // first one, so that a temporary never stays without its journal; the next run's recovery
  // removes the rest.
  void abandon();

  PairState state() const { return state_; }

 private:
  // A temporary of this run's: whether it created it (a name it found taken is someone else's,
  // and is never removed), and the digest of what was written to it.
  struct Temporary {
    bool created = false;
    ContentDigest digest;
  };

  Status createTemporary(const std::string& path, Temporary* temporary,
                         std::unique_ptr<WritableFile>* file);
  // Takes the object to state next, which the step has just made of the folder.
  void enter(PairState next);
  // Steps 3 to 6 failed: the commit is undone as recovery undoes it.
  Status undo(const Status& failure, bool hadEarlierData, PairOutcome* left);

  Env* env_;
  const FileNames& names_;
  Reporter* reporter_;
  PairState state_ = PairState::kClean;
  std::unique_ptr<WritableFile> journal_;  // open from begin() until the commit record is synced
  Temporary data_;
  Temporary index_;
};

}  // namespace statics_clean

#endif  // STATICS_CLEAN_COMMIT_OUTPUT_PAIR_H_
