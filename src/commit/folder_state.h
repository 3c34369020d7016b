// The folder of an output pair between two runs: the states it can be in, how a run reads which
// one it is in, and how it undoes what a failed, killed or powerless run left.
//
// The states, by what stands under the pair's names. A name marked "as recorded" holds the file
// the journal's commit record names (by identity and size); "or none" means it may be missing.
// The journal's column is what it holds (JournalStage): a torn first line, the first line whole
// ("begun"), or the whole commit record. The last column is the state the state's undo leads to.
//
//   state            journal  temporaries        statics0_n.mul  backup       undo        -> to
//   kClean           none     none               any             none         -
//   kJournalOnly     any      none               any             none         remove the  kClean
//                                                                             journal
//   kWriting         begun    one or both        any             none         remove      kJournal-
//                                                                             them        Only
//   kCommitReady     record   as recorded,       not the new     none         remove      kJournal-
//                             one or both        data file                    them        Only
//   kEarlierAside    record   data as recorded,  none            the earlier  rename it   kCommit-
//                             index or none                      data file    back        Ready
//   kNewDataInPlace  record   index only,        the new data    the earlier  rename it   kCommit-
//                             as recorded        file            data file,   back over   Ready
//                                                                if recorded  the new one,
//                                                                             or remove
//                                                                             the new one
//   kPairInPlace     record   none               the new data    the earlier  remove it   kJournal-
//                                                file (and the   data file                Only
//                                                new index)
//   kForeign         anything else: something under a name of the pair's that no run leaves, such
//                    as a temporary beside a journal whose first line is torn
//
// A run's replacement of the pair (OutputPair) goes down this table, and recovery back up it.
// Each row is also a test (stateHolds), which reads the folder, and which the code asserts after
// each step of the replacement and of the recovery, on what it knows the step did.
//
// Reading the folder establishes the state before anything is moved or removed: every name of
// the pair's holds a regular file or nothing; a temporary stands only beside a journal whose
// first line is whole, and a backup only beside a commit record; once the journal holds a commit
// record, every file it would move or remove is the one the record names. Anything else is
// kForeign: nothing is touched, and the run ends naming what it found. A file that recovery would
// have to move or remove and cannot (read-only, or held by another program, on Windows) ends the
// run the same way, before anything is touched.
//
// Recovery undoes the steps in reverse from the state it finds, each undo taking the folder to
// the next state of the table and made durable before the next begins, so that a recovery that
// is itself cut short is read the same way by the run after it. No undo renames a file to a
// longer name, which on FAT and exFAT could change the identity the record knows it by.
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

#include "file_names.h"
#include "commit/pair_journal.h"
#include "util/env.h"
#include "util/status.h"

namespace statics_clean {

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

// What the pair's names hold, as the table's rows look at it: which names hold a file, and
// whether the outputs are the new files the commit record names. Every file present under a
// temporary or backup name is one the journal vouches for.
struct FolderSight {
  bool journal = false;
  bool committed = false;       // the journal holds its commit record
  bool hadEarlierData = false;  // the record names an earlier data file
  bool tempData = false;
  bool tempIndex = false;
  bool backup = false;
  bool data = false;        // "statics0_n.mul"
  bool dataIsNew = false;   // ... and it is the new data file
  bool indexIsNew = false;  // "staidx0_n.mul" is the new index
};

// True when sight is what state's row of the table holds. REQUIRES: state is not kForeign.
bool stateHolds(PairState state, const FolderSight& sight);

struct FolderReading {
  PairState state = PairState::kClean;
  FolderSight sight;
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
// too, with code kIoError, when a file it would move or remove is read-only or in use. Any other
// error means a step could not be made; what is left is still a state of the table.
Status recoverOutputPair(Env* env, const FileNames& names);

// The undo of a replacement that made no rename (kWriting, kCommitReady), in its two steps, for
// recovery and for a run that abandons its own replacement alike:
//   removeTemporaries: the temporaries named go (each one present), for good, before the journal
//                      that shows they are the tool's, and the folder is synced -> kJournalOnly;
//   removeJournal:     the journal goes                                          -> kClean.
// The journal's removal need not be durable: a journal that comes back alone is removed again.
Status removeTemporaries(Env* env, const FileNames& names, bool data, bool index);
Status removeJournal(Env* env, const FileNames& names);

// Makes the folder's renames and removals durable; the error says that the folder could not be
// synced.
Status syncFolder(Env* env, const FileNames& names);

}  // namespace statics_clean

#endif  // STATICS_CLEAN_COMMIT_FOLDER_STATE_H_
