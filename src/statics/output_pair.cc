#include "statics/output_pair.h"

#include <new>

namespace statics_clean {
namespace {

// Removes path; a file that is not there is what was wanted.
Status removeIfPresent(Env* env, const std::string& path) {
  Status s = env->removeFile(path);
  if (s.code() == kEnvNotFound) return Status::OK();
  return s;
}

Status syncFolder(Env* env, const OutputPairNames& names) {
  Status s = env->syncFolder(names.folder);
  if (s.ok()) return s;
  return Status(s.code(), s.file(), "cannot sync the folder: " + s.reason());
}

}  // namespace

OutputPairNames::OutputPairNames(const std::string& folder)
    : folder(folder.empty() ? "." : folder),
      data(joinPath(folder, "statics0_n.mul")),
      index(joinPath(folder, "staidx0_n.mul")),
      tempData(data + ".tmp"),
      tempIndex(index + ".tmp"),
      dataBackup(data + ".bak"),
      lock(joinPath(folder, "statics-clean.lock")) {}

Status recoverOutputPair(Env* env, const OutputPairNames& names) {
  const bool backup = env->fileExists(names.dataBackup);
  const bool tempIndex = env->fileExists(names.tempIndex);
  bool tempData = env->fileExists(names.tempData);
  Status s;
  // Each step below turns one state a commit passes through into the one before it, and is on
  // disk before the next begins, so that a run stopped during recovery, by a kill or a power cut,
  // leaves a state the next recovery reads the same way.
  if (tempIndex && !tempData && env->fileExists(names.data)) {
    // A commit had put the new data file in place, but not its index: move it back.
    s = env->renameReplacing(names.data, names.tempData);
    if (s.ok()) s = syncFolder(env, names);
    if (!s.ok()) return s;
    tempData = true;
  }
  if (backup) {
    // With the temporary index still there, the backup is the earlier data file, to be put back;
    // without it, the commit was done but for removing the backup.
    s = tempIndex ? env->renameReplacing(names.dataBackup, names.data)
                  : env->removeFile(names.dataBackup);
    if (s.ok()) s = syncFolder(env, names);
    if (!s.ok()) return s;
  }
  if (tempIndex) {
    // The temporary index goes for good before its data file does: alone, it would say that a
    // commit had put the data file in place.
    s = removeIfPresent(env, names.tempIndex);
    if (s.ok()) s = syncFolder(env, names);
    if (!s.ok()) return s;
  }
  if (tempData) s = removeIfPresent(env, names.tempData);
  return s;
}

Status persistTemporaryData(Env* env, const OutputPairNames& names) {
  return syncFolder(env, names);
}

Status commitOutputPair(Env* env, const OutputPairNames& names, std::string* leftover) {
  leftover->clear();
  const bool hadData = env->fileExists(names.data);
  bool indexRenamed = false;
  bool pairInPlace = false;
  Status s;
  try {
    // The temporaries' names are on disk before the first rename, and each rename before the
    // next: the recovery reads the names that exist as the steps done so far.
    s = syncFolder(env, names);
    if (s.ok() && hadData) {
      s = env->renameReplacing(names.data, names.dataBackup);
      if (s.ok()) s = syncFolder(env, names);
    }
    if (s.ok()) {
      s = env->renameReplacing(names.tempData, names.data);
      if (s.ok()) s = syncFolder(env, names);
    }
    if (s.ok()) s = env->renameReplacing(names.tempIndex, names.index);
    if (s.ok()) {
      // The earlier index is gone: from here the new pair stands, and there is no going back.
      indexRenamed = true;
      s = syncFolder(env, names);
      if (!s.ok()) {
        // The disk may still hold the state before the rename, which the next recovery would
        // take back to the earlier pair with the backup: the backup stays.
        return Status(s.code(), s.file(),
                      s.reason() + "; the new pair is in place, but a power cut may undo it");
      }
      // The new pair is on disk. Removing the backup need not be: a backup that comes back
      // after a power cut is read as a finished commit, and removed.
      pairInPlace = true;
      if (hadData && !env->removeFile(names.dataBackup).ok()) *leftover = names.dataBackup;
      return Status::OK();
    }
  } catch (const std::bad_alloc&) {
    // Memory ran out in the middle (building an error, say). Once the pair is on disk the run
    // has succeeded, and the next run removes a backup left behind; before the index was
    // renamed, undo as below; in between, leave it to the next run, as above.
    if (pairInPlace) return Status::OK();
    if (!indexRenamed) recoverOutputPair(env, names);
    throw;
  }
  // The files left tell how far the commit got; undoing it is what recovery does.
  recoverOutputPair(env, names);
  return s;
}

void abandonOutputPair(Env* env, const OutputPairNames& names) {
  // The index first, and for good, before its data file: a temporary index without its temporary
  // data tells the next run's recovery that a commit was under way, which must never be read into
  // a run that failed before its commit.
  Status s = env->removeFile(names.tempIndex);
  if (s.ok()) {
    s = syncFolder(env, names);
  } else if (s.code() == kEnvNotFound) {
    s = Status::OK();
  }
  if (s.ok()) env->removeFile(names.tempData);
}

}  // namespace statics_clean
