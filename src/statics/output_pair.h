// OutputPair: puts a new "statics0_n.mul" and "staidx0_n.mul" in place, both or neither, so that a
// power cut at any moment leaves one pair or the other once the next run has recovered, and so
// that nothing the tool cannot show is its own is ever moved or removed.
//
// One run's replacement, step by step (each step says the state it leaves; the states are those
// of PairState below):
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
// earlier one. A run that fails before step 4 removes its temporaries and then its journal
// (abandon()); a commit that fails undoes itself as recovery does.
//
// Every run first reads the folder (readFolder) and, if a run before it was cut off, recovers:
// it undoes the steps in reverse from the state it finds, each undo leaving a state of the table
// again, so that a recovery that is itself cut short is read the same way by the next. Before it
// moves or removes anything it establishes the state: every name of the pair's holds a regular
// file or nothing; a temporary stands only beside a journal whose first line is whole, and a
// backup only beside a commit record; once the journal holds a commit record, every file it
// would move or remove is the one the record names, by identity and size. Anything else is
// kForeign: nothing is touched, and the run ends naming what it found. A file that recovery would
// have to move or remove and cannot (read-only, or held by another program, on Windows) ends the
// run the same way, before anything is touched.
//
// Two states stay as they are by design. A kill or power cut between the renames of steps 4 to 6
// leaves a mixed pair under the output names until the next run puts the earlier pair back (no
// rename can replace two files at once). And a temporary beside a journal whose first line is
// whole is taken for that run's, whatever it holds: the run may have been cut off at any byte of
// writing it, so its contents prove nothing, and it is removed.
//
// No rename here gives a file a longer name than it had: on FAT and exFAT such a rename can
// change the file index that the commit record names it by.
//
// Only the holder of the run lock (FileNames::lock) may call these: another run's files look
// exactly like a killed run's.

#ifndef STATICS_CLEAN_STATICS_OUTPUT_PAIR_H_
#define STATICS_CLEAN_STATICS_OUTPUT_PAIR_H_

#include <memory>
#include <string>

#include "file_names.h"
#include "statics/pair_journal.h"
#include "util/env.h"
#include "util/status.h"

namespace statics_clean {

// Said after why a file under one of the tool's names is not its own: nothing was touched, and
// the run can go on once the file is gone.
extern const char kMoveItAway[];

// The states the folder can be in between two runs, by what stands under the pair's names. A name
// marked "as recorded" holds the file the commit record names; "or none" means it may be missing.
// The journal's column is what it holds (JournalStage): a torn first line, the first line whole
// ("begun"), or the whole commit record.
//
//   state            journal        temporaries        statics0_n.mul  backup       recovery
//   kClean           none           none               any             none         -
//   kJournalOnly     any            none               any             none         remove journal
//   kWriting         begun          one or both        any             none         remove them
//   kCommitReady     record         as recorded,       not the new     none         remove them
//                                   one or both        data file
//   kEarlierAside    record         data as recorded,  none            the earlier  rename it back
//                                   index or none                      data file
//   kNewDataInPlace  record         index only,        the new data    the earlier  rename it back
//                                   as recorded        file            data file,   over the new
//                                                                      if recorded  one, or remove
//                                                                                   the new one
//   kPairInPlace     record         none               the new data    the earlier  remove it
//                                                      file (and the   data file
//                                                      new index)
//   kForeign         anything else: something under a name of the pair's that no run leaves, such
//                    as a temporary beside a journal whose first line is torn
enum class PairState {
  kClean,
  kJournalOnly,
  kWriting,
  kCommitReady,
  kEarlierAside,
  kNewDataInPlace,
  kPairInPlace,
  kForeign,
};

// "clean", "journal only", ...: for tests and traces.
const char* pairStateName(PairState state);

struct FolderReading {
  PairState state = PairState::kClean;
  JournalContents journal;  // when there is a journal
  std::string backup;       // the backup's name, as the journal's version names it
  // kForeign: the name at fault and what is wrong, as the error the run ends with.
  Status foreign;
};

// Looks at the pair's names and reads the journal, and tells the state. Moves, removes and writes
// nothing. An error means a name could not be looked at, or the journal not read.
Status readFolder(Env* env, const FileNames& names, FolderReading* reading);

// Reads the folder and undoes what a failed, killed or powerless run left, down to kClean. In
// kForeign, touches nothing and returns the error that names what was found (code kForeign); so
// too, with code kIoError, when a file it would move or remove is read-only or in use.
// Any other error means a step could not be made; what is left is still a state of the table.
Status recoverOutputPair(Env* env, const FileNames& names);

// One run's replacement of the pair.
class OutputPair {
 public:
  OutputPair(Env* env, const FileNames& names);
  // Abandons a replacement begun and not committed, also when an allocation failure unwinds.
  ~OutputPair();
  OutputPair(const OutputPair&) = delete;
  OutputPair& operator=(const OutputPair&) = delete;

  // Step 1. Refuses, before anything is written, an earlier output that cannot be replaced (read-
  // only, or held by another program); then starts the journal.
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

  // Removes the temporaries and then the journal of a replacement that does not commit. Errors
  // are not returned: there is nothing more a failing run can do. Stops at the first one, so
  // that a temporary never stays without its journal; the next run's recovery removes the rest.
  void abandon();

 private:
  enum class Step { kIdle, kBegun, kCommitted, kAbandoned };

  Env* env_;
  const FileNames& names_;
  Step step_ = Step::kIdle;
  std::unique_ptr<WritableFile> journal_;  // open from begin() until the commit record is synced
  bool createdData_ = false;               // the temporaries this run created, and so may remove
  bool createdIndex_ = false;
};

}  // namespace statics_clean

#endif  // STATICS_CLEAN_STATICS_OUTPUT_PAIR_H_
