#include "support/fault_env.h"

#include <cstring>

namespace statics_clean {

namespace {

class FaultReadableFile : public ReadableFile {
 public:
  FaultReadableFile(FaultEnv* env, std::string path, std::unique_ptr<ReadableFile> base)
      : env_(env), path_(std::move(path)), base_(std::move(base)) {}

  Status read(char* buf, size_t n, size_t* got) override {
    // A faulted read reports zero bytes and never reaches the base file.
    if (env_->next("read " + path_)) {
      *got = 0;
      return env_->fault(path_);
    }
    // Only the read that is operation failAt is shortened: next has already counted it. For
    // example, a request for 4096 bytes asks the base for 2048.
    if (env_->shortReadNow()) n /= 2;
    return base_->read(buf, n, got);
  }
  Status seek(uint64_t pos) override {
    if (env_->next("seek " + path_)) return env_->fault(path_);
    return base_->seek(pos);
  }
  Status size(uint64_t* bytes) override {
    if (env_->next("size " + path_)) return env_->fault(path_);
    return base_->size(bytes);
  }

 private:
  FaultEnv* env_;
  std::string path_;
  std::unique_ptr<ReadableFile> base_;
};

class FaultWritableFile : public WritableFile {
 public:
  FaultWritableFile(FaultEnv* env, std::string path, std::unique_ptr<WritableFile> base)
      : env_(env), path_(std::move(path)), base_(std::move(base)) {}

  Status append(const char* data, size_t n) override {
    if (env_->next("append " + path_)) return env_->fault(path_);
    // The space check comes after the fault check. A refused append passes nothing to the base
    // file, and its kNoSpace cause lets callers tell a full disk from an injected fault.
    if (!env_->takeSpace(n)) {
      return Status(Status::kIoError, path_, "No space left on device", Status::Cause::kNoSpace);
    }
    return base_->append(data, n);
  }
  Status reserve(uint64_t bytes) override {
    if (env_->next("reserve " + path_)) return env_->fault(path_);
    return base_->reserve(bytes);
  }
  Status sync() override {
    if (env_->next("sync " + path_)) return env_->fault(path_);
    return base_->sync();
  }
  Status close() override {
    if (env_->next("close " + path_)) {
      // The base file is closed even when the close is made to fail, so it is not left open behind
      // the reported failure.
      base_->close();
      return env_->fault(path_);
    }
    return base_->close();
  }

 private:
  FaultEnv* env_;
  std::string path_;
  std::unique_ptr<WritableFile> base_;
};

// Keeps the path for the unlock's log line, and holds the base lock until unlockFile takes it back
// with release.
class FaultFileLock : public FileLock {
 public:
  FaultFileLock(std::string path, std::unique_ptr<FileLock> base)
      : path_(std::move(path)), base_(std::move(base)) {}
  const std::string& path() const { return path_; }
  std::unique_ptr<FileLock> release() { return std::move(base_); }

 private:
  std::string path_;
  std::unique_ptr<FileLock> base_;
};

}  // namespace

bool FaultEnv::next(const std::string& what) {
  // Counting starts at 1 with the first operation. Every operation is counted, logged and shown to
  // the watcher before the mode decides, so a faulted one appears in the log too.
  ++count_;
  log_.push_back(what);
  if (onOperation_) onOperation_(what);
  if (mode_ == Mode::kFailOne) return count_ == failAt_;
  if (mode_ == Mode::kCrash) return count_ >= failAt_;
  // For example, failAt 3 and crashAt 7 fail operations 3, 7, 8 and every one after.
  if (mode_ == Mode::kFailThenCrash) return count_ == failAt_ || count_ >= crashAt_;
  if (mode_ == Mode::kFailTwo) return count_ == failAt_ || count_ == crashAt_;
  // kDiskFull does not fail this operation. It only empties the space, so later appends fail in
  // takeSpace; control falls through to the final false.
  if (mode_ == Mode::kDiskFull && count_ == failAt_) spaceLeft_ = 0;
  if (mode_ == Mode::kDiskFailsFrom && count_ >= failAt_) {
    // A look or a read: the disk still gives what it holds.
    for (const char* look : {"open ", "read ", "seek ", "size ", "stat ", "follow "}) {
      // The prefixes are matched at the start of the description. "unlock …" and "syncdir …" match
      // none of them, so both still fail.
      if (what.compare(0, std::strlen(look), look) == 0) return false;
    }
    return true;
  }
  return false;
}

bool FaultEnv::takeSpace(size_t n) {
  // A refused append also zeroes the space left, so any later append fails as well, however small.
  // For example, with 10 bytes left, an append of 6 leaves 4, an append of 5 then fails, and 0
  // remain.
  if (n > spaceLeft_) {
    spaceLeft_ = 0;
    return false;
  }
  spaceLeft_ -= n;
  // Only accepted bytes count toward bytesWritten.
  written_ += n;
  return true;
}

Status FaultEnv::openReadable(const std::string& path, Writers writers,
                              std::unique_ptr<ReadableFile>* file) {
  if (next("open " + path)) return fault(path);
  std::unique_ptr<ReadableFile> base;
  Status s = target()->openReadable(path, writers, &base);
  // The wrapper is made only when the base open succeeded. The base's status is returned either
  // way.
  if (s.ok()) file->reset(new FaultReadableFile(this, path, std::move(base)));
  return s;
}

Status FaultEnv::createWritable(const std::string& path, std::unique_ptr<WritableFile>* file) {
  if (next("create " + path)) return fault(path);
  std::unique_ptr<WritableFile> base;
  Status s = target()->createWritable(path, &base);
  if (s.ok()) file->reset(new FaultWritableFile(this, path, std::move(base)));
  return s;
}

Status FaultEnv::renameReplacing(const std::string& from, const std::string& to) {
  // A faulted rename is reported against the destination name.
  if (next("rename " + from + " " + to)) return fault(to);
  return target()->renameReplacing(from, to);
}

Status FaultEnv::removeFile(const std::string& path) {
  if (next("remove " + path)) return fault(path);
  return target()->removeFile(path);
}

Status FaultEnv::lockFile(const std::string& path, bool (*mayTakeOver)(const FileInfo& found),
                          std::unique_ptr<FileLock>* lock) {
  if (next("lock " + path)) return fault(path);
  std::unique_ptr<FileLock> base;
  Status s = target()->lockFile(path, mayTakeOver, &base);
  if (s.ok()) lock->reset(new FaultFileLock(path, std::move(base)));
  return s;
}

Status FaultEnv::unlockFile(std::unique_ptr<FileLock> lock) {
  // The cast assumes that the lock came from this FaultEnv's lockFile, which hands out only
  // FaultFileLock.
  auto* held = static_cast<FaultFileLock*>(lock.get());
  // The base lock is taken out before the fault decision. On a fault it is never passed to the
  // target's unlockFile, so its file stays in the folder.
  std::unique_ptr<FileLock> base = held->release();
  if (next("unlock " + held->path())) return fault(held->path());
  return target()->unlockFile(std::move(base));
}

Status FaultEnv::linkedFileInfo(const std::string& path, FileInfo* info) {
  if (next("follow " + path)) return fault(path);
  return target()->linkedFileInfo(path, info);
}

Status FaultEnv::fileInfo(const std::string& path, FileInfo* info) {
  if (next("stat " + path)) return fault(path);
  return target()->fileInfo(path, info);
}

Status FaultEnv::syncFolder(const std::string& folder) {
  if (next("syncdir " + folder)) return fault(folder);
  return target()->syncFolder(folder);
}

}  // namespace statics_clean
