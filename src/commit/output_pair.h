// OutputPair: one run's replacement of "statics0_n.mul" and "staidx0_n.mul", both or neither, so
// that a power cut at any moment leaves one pair or the other once the next run has recovered.
//
// Step by step, each step with the state of the folder it leaves (folder_state.h has the table):
//   1. begin():       the earlier outputs are checked to be replaceable; the journal is created
//                     with its first line, synced, and the folder synced          -> kJournalOnly
//   2. createData(), createIndex(): the temporaries are written and synced          -> kWriting
//   3. commit():      the commit record is appended to the journal and synced, and the folder
//                     synced                                                      -> kCommitReady
//   4.                an earlier data file is renamed to the backup name          -> kEarlierAside
//   5.                the new data file is renamed to "statics0_n.mul"          -> kNewDataInPlace
//   6.                the new index is renamed to "staidx0_n.mul": from here the new pair stands
//                                                                  -> kPairInPlace or kJournalOnly
//   7.                the backup is removed, and the folder synced                -> kJournalOnly
//   8.                the journal is removed                                           -> kClean
// Each rename is followed by a sync of the folder, so that no later change is on disk without an
// earlier one. A run that fails before step 4 undoes its replacement as recovery undoes kWriting
// (abandon()); a commit that fails undoes itself by recovery. No rename gives a file a longer
// name than it had: on FAT and exFAT that could change the identity the record names it by.
//
// REQUIRES of every call: the caller holds the run lock (FileNames::lock).

#ifndef STATICS_CLEAN_COMMIT_OUTPUT_PAIR_H_
#define STATICS_CLEAN_COMMIT_OUTPUT_PAIR_H_

#include <memory>

#include "file_names.h"
#include "commit/folder_state.h"
#include "util/env.h"
#include "util/status.h"

namespace statics_clean {

class OutputPair {
 public:
  OutputPair(Env* env, const FileNames& names);
  // Abandons a replacement begun and not committed, also when an allocation failure unwinds.
  ~OutputPair();
  OutputPair(const OutputPair&) = delete;
  OutputPair& operator=(const OutputPair&) = delete;

  // Step 1. Refuses, before anything is written, an earlier output that cannot be replaced (read-
  // only, or held by another program), and an input that is a symbolic link to a file under one
  // of the names the commit replaces, moves or removes; then starts the journal.
  // REQUIRES: the folder is clean (recoverOutputPair returned ok); not begun yet.
  Status begin();

  // Step 2: the temporaries, created new. REQUIRES: begun.
  Status createData(std::unique_ptr<WritableFile>* file);
  Status createIndex(std::unique_ptr<WritableFile>* file);

  // Steps 3 to 8. REQUIRES: begun; both temporaries complete, synced and closed.
  // On failure the earlier pair is put back and the temporaries are removed, unless a step of
  // that undo fails too, which leaves a state the next run's recovery completes. One failure
  // comes too late to undo: the folder sync after the index was renamed over the earlier one.
  // The new pair then stands, with the journal and the backup kept for the next run to read, and
  // the error says so. Once the new pair is durable, a backup or journal that cannot be removed
  // is no failure: *warning names it (else it is ok), and the next run removes it.
  Status commit(Status* warning);

  // Undoes a replacement that does not commit: the temporaries this run created, then the
  // journal. Errors are not returned: there is nothing more a failing run can do. Stops at the
  // first one, so that a temporary never stays without its journal; the next run's recovery
  // removes the rest.
  void abandon();

 private:
  enum class Step { kIdle, kBegun, kCommitted, kAbandoned };

  // Asserts what each step promises of the object and of the folder as the run has made it.
  void assertStep(Step step, PairState state) const;

  Env* env_;
  const FileNames& names_;
  Step step_ = Step::kIdle;
  std::unique_ptr<WritableFile> journal_;  // open from begin() until the commit record is synced
  // The folder as this run has made it: its journal and the temporaries it created (and so may
  // remove: a name it found taken is someone else's), and, in the commit, what it has moved.
  FolderSight sight_;
};

}  // namespace statics_clean

#endif  // STATICS_CLEAN_COMMIT_OUTPUT_PAIR_H_
