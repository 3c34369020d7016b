#include "commit/run_lock.h"

#include "commit/outcomes.h"

namespace statics_clean {

bool mayTakeOverLockFile(const FileInfo& found) {
  return found.kind == FileKind::kRegular && found.size == 0 && !found.readOnly;
}

Status takeRunLock(Env* env, const FileNames& names, std::unique_ptr<FileLock>* lock) {
  Status s = env->lockFile(names.lock, mayTakeOverLockFile, lock);
  if (s.ok()) return s;
  // Another run's lock concerns no one file of the user's: its message names none.
  if (s.code() == Status::kLocked) return Status(Status::kLocked, Status::Finding::kLockHeld, "");
  if (s.code() != Status::kForeign) return s.found(Status::Finding::kNotStarted);
  // What stands under the name, looked at now: only an empty regular file is ever taken over,
  // and one marked read-only could not be removed again.
  FileInfo info;
  if (!env->fileInfo(names.lock, &info).ok()) return notWrittenByTool(names.lock);
  if (info.kind == FileKind::kRegular && info.size == 0 && info.readOnly) {
    return readOnly(names.lock, false);
  }
  return notWrittenByTool(names.lock, info.kind);
}

Status releaseRunLock(Env* env, const FileNames& names, std::unique_ptr<FileLock> lock) {
  Status s = env->unlockFile(std::move(lock));
  return s.ok() ? s : leftBehind(s, names.lock);
}

}  // namespace statics_clean
