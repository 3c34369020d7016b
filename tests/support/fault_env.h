// FaultEnv: an Env that passes every operation to another Env and fails the ones a test picks.
//
// Every operation that can fail (open, read, seek, size, create, append, reserve, sync, close,
// rename, remove, lock, unlock, stat, the look through a link, logged as "follow", and the sync of
// a folder, logged as "syncdir") is counted and logged.
// A test first runs with no fault to learn how many operations a run makes, then runs again failing
// each one in turn: support/operation_walk.h makes that walk.

#ifndef STATICS_CLEAN_TESTS_SUPPORT_FAULT_ENV_H_
#define STATICS_CLEAN_TESTS_SUPPORT_FAULT_ENV_H_

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "util/env.h"

namespace statics_clean {

// The calls that cannot fail a run (the console's) pass to the base Env untouched.
class FaultEnv : public EnvWrapper {
 public:
  enum class Mode {
    kNone,
    kFailOne,        // operation failAt fails; the others go through
    kCrash,          // operation failAt and every later one fail, as if the process died there
    kShortRead,      // operation failAt, if a read, returns half of what it should
    kFailThenCrash,  // operation failAt fails, and from crashAt on every one fails
    kFailTwo,        // operations failAt and crashAt fail; the others go through
    kDiskFull,       // the disk fills up as operation failAt starts: every later append fails
    // From operation failAt on, every operation that would change the disk fails (a create,
    // append, sync, close, rename, removal, lock, unlock or folder sync), as on a disk turned
    // read-only or failing; looks and reads go through.
    kDiskFailsFrom,
  };

  explicit FaultEnv(Env* base) : EnvWrapper(base) {}

  void inject(Mode mode, int failAt, int crashAt = 0) {
    mode_ = mode;
    failAt_ = failAt;
    crashAt_ = crashAt;
  }
  // The reason and cause an injected failure gives: "Input/output error (injected)", with no
  // cause, unless set.
  void failWith(std::string reason, Status::Cause cause) {
    reason_ = std::move(reason);
    cause_ = cause;
  }
  // Appends fail with "No space left on device" (kNoSpace) once this many bytes were written in
  // all.
  void limitSpace(uint64_t bytes) { spaceLeft_ = bytes; }
  // Called with the description of each operation before it is carried out, so that a test can
  // look at the world at a known point of a run.
  void watch(std::function<void(const std::string&)> onOperation) {
    onOperation_ = std::move(onOperation);
  }

  int operations() const { return count_; }
  uint64_t bytesWritten() const { return written_; }
  const std::vector<std::string>& log() const { return log_; }

  using EnvWrapper::openReadable;
  Status openReadable(const std::string& path, Writers writers,
                      std::unique_ptr<ReadableFile>* file) override;
  Status createWritable(const std::string& path, std::unique_ptr<WritableFile>* file) override;
  Status renameReplacing(const std::string& from, const std::string& to) override;
  Status removeFile(const std::string& path) override;
  Status lockFile(const std::string& path, bool (*mayTakeOver)(const FileInfo& found),
                  std::unique_ptr<FileLock>* lock) override;
  // A failed unlock drops the lock and leaves its file, as a failed removal does.
  Status unlockFile(std::unique_ptr<FileLock> lock) override;
  Status syncFolder(const std::string& folder) override;
  Status fileInfo(const std::string& path, FileInfo* info) override;
  Status linkedFileInfo(const std::string& path, FileInfo* info) override;

  // Counts one operation; true when it is to fail. Used by the file wrappers too.
  bool next(const std::string& what);
  bool shortReadNow() const { return mode_ == Mode::kShortRead && count_ == failAt_; }
  // Takes n bytes of the space left; false when there is not enough.
  bool takeSpace(size_t n);
  // The failure an injected fault of an operation on path gives.
  Status fault(const std::string& path) const {
    return Status(Status::kIoError, path, reason_, cause_);
  }

 private:
  Mode mode_ = Mode::kNone;
  int failAt_ = 0;
  int crashAt_ = 0;
  int count_ = 0;
  uint64_t spaceLeft_ = UINT64_MAX;
  uint64_t written_ = 0;
  std::vector<std::string> log_;
  std::function<void(const std::string&)> onOperation_;
  std::string reason_ = "Input/output error (injected)";
  Status::Cause cause_ = Status::Cause::kNone;
};

}  // namespace statics_clean

#endif  // STATICS_CLEAN_TESTS_SUPPORT_FAULT_ENV_H_
