// The run lock: one run at a time writes a folder's pair.
//
// Another run's temporaries would look like a dead run's leftovers to this one, and be taken for
// them: so a run takes the folder's lock, "statics-clean.lock", before anything else, and holds
// it until its work is done; a run that finds it held touches nothing. The lock is the system's
// (Env::lockFile), so it goes with its run however that run ends, and the lock file a killed run
// leaves is taken over. Which files may be taken over, and what the lock's failures are found to
// be (Status::Finding), is said here; the words for them at the edge (wording.h).

#ifndef STATICS_CLEAN_COMMIT_RUN_LOCK_H_
#define STATICS_CLEAN_COMMIT_RUN_LOCK_H_

#include <memory>

#include "file_names.h"
#include "util/env.h"
#include "util/status.h"

namespace statics_clean {

// Whether what stands under the lock's name may be taken over as a lock file: only an empty
// regular file, which is all a run ever leaves there (cut off before it could remove it), and
// one that can be removed again (not read-only). Anything else was put there by someone else.
bool mayTakeOverLockFile(const FileInfo& found);

// Takes the folder's lock. An error says that another run holds it, or what stands under the
// lock's name that is no lock file of the tool's, or why it could not be taken; each ends with
// "nothing was done".
Status takeRunLock(Env* env, const FileNames& names, std::unique_ptr<FileLock>* lock);

// Removes the lock's file and drops the lock. An error is a warning: the run's work is done, and
// the next run takes the file over.
Status releaseRunLock(Env* env, const FileNames& names, std::unique_ptr<FileLock> lock);

}  // namespace statics_clean

#endif  // STATICS_CLEAN_COMMIT_RUN_LOCK_H_
