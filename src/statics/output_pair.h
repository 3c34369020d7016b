// OutputPair: puts a new "statics0_n.mul" and "staidx0_n.mul" in place, both or neither, and so
// that a power cut at any moment leaves one pair or the other once the next run has recovered.
//
// The new files are written under temporary names in the same folder. Only when both were
// written, synced and closed does commit() rename them to the output names:
//   1. an earlier data file is moved aside to a backup name;
//   2. the new data file is renamed to "statics0_n.mul";
//   3. the new index is renamed to "staidx0_n.mul";
//   4. the backup is removed.
// A run that fails before the commit removes its temporaries (abandon()), the index first.
//
// The names that exist tell how far a run got, whether it failed, was killed or lost its power:
//   temporary index, no temporary data  - step 2 was done and step 3 not: the data file in place
//                                         is the new one
//   backup and temporary index          - step 1 was done and step 3 not: the backup is the
//                                         earlier data file
//   backup alone                        - the commit was done but for step 4
// recover() undoes the steps in reverse order from there, each taking the files back to a state
// the commit passed through, so that a recovery that is itself cut short is read the same way by
// the next. A commit that fails undoes itself the same way, and every run recovers first, so that
// no stray file outlives a run and an earlier pair is put back wherever a commit was cut short.
//
// That reading holds after a power cut only if the folder changes it depends on reached the disk
// in their order, which a file system need not keep. So the folder is synced wherever a later
// change must not be on disk without an earlier one: before the temporary index is created (so
// that it never stands without its data file), before the first rename, after each rename, and
// between the steps of an undo. Once commit() returns, the new pair is on disk to stay.
//
// Only the holder of the run lock (OutputPairNames::lock) may call these: another run's
// temporaries look exactly like a killed run's leftovers.

#ifndef STATICS_CLEAN_STATICS_OUTPUT_PAIR_H_
#define STATICS_CLEAN_STATICS_OUTPUT_PAIR_H_

#include <string>

#include "util/env.h"
#include "util/status.h"

namespace statics_clean {

struct OutputPairNames {
  explicit OutputPairNames(const std::string& folder);

  std::string folder;      // where the pair lives, as the user named it ("." by default)
  std::string data;        // "statics0_n.mul"
  std::string index;       // "staidx0_n.mul"
  std::string tempData;    // "statics0_n.mul.tmp"
  std::string tempIndex;   // "staidx0_n.mul.tmp"
  std::string dataBackup;  // "statics0_n.mul.bak": the earlier data file during a commit
  std::string lock;        // "statics-clean.lock": held while a run writes the pair
};

// Undoes what a failed, killed or powerless run left, as described above. An error means a
// leftover could not be removed or put back, or the folder could not be synced between two steps;
// the run must not go on then, and what is left is still a state the next recovery reads.
Status recoverOutputPair(Env* env, const OutputPairNames& names);

// Makes the temporary data file's name durable.
// REQUIRES: the temporary data file exists and the temporary index does not yet.
Status persistTemporaryData(Env* env, const OutputPairNames& names);

// Renames both temporaries to the output names and makes the renames durable.
// REQUIRES: both temporaries are complete, synced and closed.
// On failure the earlier output pair is put back and the temporaries are removed, unless a step
// of that undo fails too, which leaves a state the next run's recovery completes. One failure
// comes too late to undo: the folder sync after the index was renamed over the earlier one. The
// new pair then stands, with the backup kept for the next run to read, and the error says so. A
// backup that cannot be removed after a successful commit is reported through *leftover (else
// cleared); the next run's recovery removes it.
Status commitOutputPair(Env* env, const OutputPairNames& names, std::string* leftover);

// Removes the temporaries of a run that does not commit. Errors are not returned: there is nothing
// more a failing run can do. Stops at the first one, so that the temporary index never stays
// without its data file; the next run's recovery removes what is left.
void abandonOutputPair(Env* env, const OutputPairNames& names);

}  // namespace statics_clean

#endif  // STATICS_CLEAN_STATICS_OUTPUT_PAIR_H_
