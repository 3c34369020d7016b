/*
 * Keeps an in-memory folder of shared MemFile objects under two name maps: files_, which the
 * process sees, and durable_, the names as of the last folder sync. Each create, rename and remove
 * since that sync is appended to unsynced_. Writes change a file's bytes, and sync copies them to
 * synced, so afterPowerCut can rebuild the disk from durable_, a chosen subset of unsynced_, and
 * each file's synced bytes. Open readers and writers share the MemFile with the folder, so a
 * renamed or removed file stays reachable through its handle. Before each operation changes
 * anything, it consults the sets a test fills (specials, readOnly, inUse, mapped, heldForWriting,
 * heldUntil).
 */
#include "support/mem_env.h"

#include <algorithm>
#include <cstring>

namespace statics_clean {

class MemFileLock : public FileLock {
 public:
  // Keeps a raw pointer to its MemEnv, which must outlive it. The lock ends only when this object
  // is destroyed.
  MemFileLock(MemEnv* env, std::string path) : env_(env), path_(std::move(path)) {}
  // Dropped with its holder, as the operating system drops a dead process's lock.
  ~MemFileLock() override { env_->locks_.erase(path_); }
  const std::string& path() const { return path_; }

 private:
  MemEnv* env_;
  std::string path_;
};

namespace {

class MemReadableFile : public ReadableFile {
 public:
  // Shares the file, so that it stays readable after its name is gone, as an open file does.
  explicit MemReadableFile(const std::shared_ptr<MemFile>& file) : bytes_(file, &file->bytes) {}
  Status read(char* buf, size_t n, size_t* got) override {
    // A seek may leave pos_ past the end. In that case avail is 0 and read reports 0 bytes with
    // OK. For example, a 10-byte file read at position 12 gives 0 bytes.
    size_t avail = pos_ < bytes_->size() ? bytes_->size() - static_cast<size_t>(pos_) : 0;
    *got = std::min(n, avail);
    if (*got > 0) std::memcpy(buf, bytes_->data() + pos_, *got);
    pos_ += *got;
    return Status::OK();
  }
  Status seek(uint64_t pos) override {
    pos_ = pos;
    return Status::OK();
  }
  Status size(uint64_t* bytes) override {
    *bytes = bytes_->size();
    return Status::OK();
  }

 private:
  std::shared_ptr<std::string> bytes_;
  uint64_t pos_ = 0;
};

class MemWritableFile : public WritableFile {
 public:
  explicit MemWritableFile(std::shared_ptr<MemFile> file) : file_(std::move(file)) {}
  Status append(const char* data, size_t n) override {
    // Only the live bytes grow; synced keeps the last synced content, so afterPowerCut drops
    // anything appended since.
    file_->bytes.append(data, n);
    return Status::OK();
  }
  // Reserving does nothing here: this Env never runs out of space.
  Status reserve(uint64_t) override { return Status::OK(); }
  Status sync() override {
    // Copies the whole current content as the content a power cut keeps.
    file_->synced = file_->bytes;
    return Status::OK();
  }
  Status close() override { return Status::OK(); }

 private:
  std::shared_ptr<MemFile> file_;
};

Status notFound(const std::string& path) {
  return Status(Status::kNotFound, path, "No such file or directory");
}

Status inUseStatus(const std::string& path) {
  return Status(Status::kIoError, path, "File is in use by another program",
                Status::Cause::kHeldByAnotherProgram);
}

Status permissionDenied(const std::string& path) {
  return Status(Status::kIoError, path, "Permission denied", Status::Cause::kNoPermission);
}

}  // namespace

// nextId_ is copied too, so files made later in the copy take numbers that no copied file has.
MemEnv::MemEnv(const MemEnv& other)
    : Env(),
      fileIds(other.fileIds),
      specials(other.specials),
      readOnly(other.readOnly),
      inUse(other.inUse),
      mapped(other.mapped),
      heldForWriting(other.heldForWriting),
      heldUntil(other.heldUntil),
      terminal(other.terminal),
      writeAtOnce(other.writeAtOnce),
      nextId_(other.nextId_),
      volume_(other.volume_),
      clockMicros_(other.clockMicros_) {
  // Each file is copied once, so that a name seen now, a name on disk and a pending change that
  // stand for the same file still do in the copy.
  std::map<const File*, std::shared_ptr<File>> copies;
  auto copyOf = [&copies](const std::shared_ptr<File>& f) {
    // Keyed by the original object: the first request makes the copy, and every later request for
    // the same file returns that copy.
    auto& c = copies[f.get()];
    if (c == nullptr) c = std::make_shared<File>(*f);
    return c;
  };
  for (const auto& f : other.files_) files_[f.first] = copyOf(f.second);
  for (const auto& f : other.durable_) durable_[f.first] = copyOf(f.second);
  for (const FolderChange& c : other.unsynced_) {
    unsynced_.push_back(FolderChange{c.kind, c.from, c.to, copyOf(c.file)});
  }
}

// The clock moves first, and then every hold whose time is reached ends. A hold until 500 is
// released by one sleep of 500 from 0. heldForWriting is not touched.
void MemEnv::sleepForMicroseconds(uint64_t micros) {
  clockMicros_ += micros;
  for (auto it = heldUntil.begin(); it != heldUntil.end();) {
    if (clockMicros_ >= it->second) {
      inUse.erase(it->first);
      mapped.erase(it->first);
      it = heldUntil.erase(it);
    } else {
      ++it;
    }
  }
}

std::shared_ptr<MemFile> MemEnv::newFile() {
  auto f = std::make_shared<File>();
  // Under kSharedLow64, files differ only in idHigh; each one gets the same low id.
  if (fileIds == FileIds::kSharedLow64) {
    f->idHigh = nextId_++;
    f->id = 0x5eed;
  } else {
    f->id = nextId_++;
  }
  return f;
}

Status MemEnv::openReadable(const std::string& path, Writers writers,
                            std::unique_ptr<ReadableFile>* file) {
  auto special = specials.find(path);
  if (special != specials.end()) {
    // No special can be opened: a directory reports "Is a directory", and any other kind reports
    // no such device.
    if (special->second == FileKind::kDirectory)
      return Status(Status::kIoError, path, "Is a directory");
    return Status(Status::kIoError, path, "No such device or address");
  }
  auto it = files_.find(path);
  if (it == files_.end()) return notFound(path);
  // Being held for writing blocks only a reader that asks to keep writers out.
  if (writers == Writers::kExcluded && heldForWriting.count(path)) return inUseStatus(path);
  file->reset(new MemReadableFile(it->second));
  return Status::OK();
}

Status MemEnv::createWritable(const std::string& path, std::unique_ptr<WritableFile>* file) {
  // Never replaces: an existing file or special at path refuses the create.
  if (files_.count(path) || specials.count(path))
    return Status(Status::kIoError, path, "File exists");
  auto f = newFile();
  files_[path] = f;
  unsynced_.push_back(FolderChange{FolderChange::kCreate, "", path, f});
  file->reset(new MemWritableFile(f));
  return Status::OK();
}

Status MemEnv::checkUnlinkable(const std::string& path) const {
  // The order of the checks decides the message. A file that is both in use and read-only reports
  // that it is in use.
  if (inUse.count(path) || mapped.count(path)) return inUseStatus(path);
  if (readOnly.count(path)) return permissionDenied(path);
  auto special = specials.find(path);
  if (special != specials.end() && special->second == FileKind::kDirectory) {
    return Status(Status::kIoError, path, "Is a directory");
  }
  return Status::OK();
}

Status MemEnv::renameReplacing(const std::string& from, const std::string& to) {
  // A mapped source may still be renamed; only inUse blocks it. checkUnlinkable also passes a
  // target that does not exist, unless a set names it.
  if (inUse.count(from)) return inUseStatus(from);
  Status s = checkUnlinkable(to);
  if (!s.ok()) return s;
  specials.erase(to);  // a link or a FIFO is replaced, as POSIX does
  auto moved = specials.find(from);
  // A moved special keeps its kind and is not logged in unsynced_, so a power cut does not affect
  // it.
  if (moved != specials.end()) {
    const FileKind kind = moved->second;
    specials.erase(moved);
    specials[to] = kind;
    return Status::OK();
  }
  auto it = files_.find(from);
  if (it == files_.end()) return notFound(from);
  auto f = it->second;
  // For example, "a.tmp" renamed to "a.mul.tmp" gets a new ID, while a rename to an equal or
  // shorter name keeps its ID. The old File object stays in durable_ and in earlier changes with
  // the old ID.
  if (fileIds == FileIds::kChangedByLongerRename && to.size() > from.size()) {
    // The same file under a new ID; the name it had keeps the old one, should the disk lose the
    // rename.
    f = std::make_shared<File>(*f);
    f->id = nextId_++;
  }
  files_.erase(it);
  files_[to] = f;
  unsynced_.push_back(FolderChange{FolderChange::kRename, from, to, f});
  // Read-only and mapped marks, and a hold's end time, follow the file to its new name.
  if (readOnly.erase(from)) readOnly.insert(to);
  if (mapped.erase(from)) mapped.insert(to);
  auto held = heldUntil.find(from);
  if (held != heldUntil.end()) {
    heldUntil[to] = held->second;
    heldUntil.erase(from);
  }
  return Status::OK();
}

Status MemEnv::removeFile(const std::string& path) {
  Status s = checkUnlinkable(path);
  if (!s.ok()) return s;
  // A removed special is not logged, so no power cut brings it back.
  if (specials.erase(path) > 0) return Status::OK();  // a link or a FIFO goes, as POSIX does
  auto it = files_.find(path);
  if (it == files_.end()) return notFound(path);
  // Logged with the file, so a power cut that keeps this change drops the name, and one that loses
  // it keeps the name.
  unsynced_.push_back(FolderChange{FolderChange::kRemove, path, "", it->second});
  files_.erase(it);
  return Status::OK();
}

Status MemEnv::lockFile(const std::string& path, bool (*mayTakeOver)(const FileInfo& found),
                        std::unique_ptr<FileLock>* lock) {
  // Locks are by path within this Env; a second lock on the same path is refused with kLocked
  // until the first is destroyed.
  if (locks_.count(path)) return Status(Status::kLocked, path, "locked by another process");
  FileInfo info;
  // The qualified call always uses this class's fileInfo, even when a subclass overrides it.
  Status s = MemEnv::fileInfo(path, &info);
  // An existing file at path is taken over only if mayTakeOver accepts it. Otherwise the result is
  // kForeign with an empty message, and read errors other than kNotFound are passed on.
  if (s.ok() && !mayTakeOver(info)) return Status(Status::kForeign, path, std::string());
  if (!s.ok() && s.code() != Status::kNotFound) return s;
  auto it = files_.find(path);
  // A missing lock file is created empty, as an unsynced create.
  if (it == files_.end()) {
    auto f = newFile();
    files_[path] = f;
    unsynced_.push_back(FolderChange{FolderChange::kCreate, "", path, f});
  }
  locks_.insert(path);
  lock->reset(new MemFileLock(this, path));
  return Status::OK();
}

Status MemEnv::unlockFile(std::unique_ptr<FileLock> lock) {
  // The lock file is removed while the lock is still held. The lock is then released even if the
  // removal failed, and that failure is returned.
  Status s = removeFile(static_cast<MemFileLock*>(lock.get())->path());
  lock.reset();
  return s;
}

Status MemEnv::syncFolder(const std::string&) {
  // Makes the current names durable whatever folder is named. File bytes are untouched; only sync
  // sets synced.
  durable_ = files_;
  unsynced_.clear();
  return Status::OK();
}

Status MemEnv::fileInfo(const std::string& path, FileInfo* info) {
  *info = FileInfo();
  auto special = specials.find(path);
  if (special != specials.end()) {
    info->kind = special->second;
    return Status::OK();
  }
  auto it = files_.find(path);
  if (it == files_.end()) return notFound(path);
  info->kind = FileKind::kRegular;
  info->volume = volume_;
  info->fileIdHigh = it->second->idHigh;
  info->fileId = it->second->id;
  // The live size, which includes bytes not yet synced.
  info->size = it->second->bytes.size();
  info->readOnly = readOnly.count(path) > 0;
  info->inUse = inUse.count(path) > 0;
  return Status::OK();
}

Status MemEnv::linkedFileInfo(const std::string& path, FileInfo* info) {
  auto special = specials.find(path);
  // Other specials fall through to fileInfo and report their kind.
  if (special != specials.end() && special->second == FileKind::kSymlink) return notFound(path);
  return fileInfo(path, info);
}

void MemEnv::put(const std::string& path, std::string bytes) {
  // Bypasses unsynced_: the name goes straight into durable_ and survives any power cut. An
  // existing name is replaced by a new file with a new ID.
  auto f = newFile();
  f->bytes = std::move(bytes);
  f->synced = f->bytes;
  files_[path] = f;
  durable_[path] = f;
}

// files_.at throws std::out_of_range for a missing path.
std::string MemEnv::get(const std::string& path) const { return files_.at(path)->bytes; }

std::set<std::string> MemEnv::names() const {
  std::set<std::string> out;
  for (const auto& f : files_) out.insert(f.first);
  return out;
}

std::vector<std::string> MemEnv::unsyncedChanges() const {
  std::vector<std::string> out;
  for (const FolderChange& c : unsynced_) {
    switch (c.kind) {
      case FolderChange::kCreate: out.push_back("create " + c.to); break;
      case FolderChange::kRename: out.push_back("rename " + c.from + " " + c.to); break;
      case FolderChange::kRemove: out.push_back("remove " + c.from); break;
    }
  }
  return out;
}

MemEnv MemEnv::afterPowerCut(uint64_t kept) const {
  MemEnv copy(*this);
  Folder folder = copy.durable_;
  for (size_t i = 0; i < copy.unsynced_.size(); ++i) {
    // For example, with the changes [create a, rename a b, remove c] and kept = 0b101, only
    // "create a" and "remove c" apply: a exists, b does not, and c is gone.
    if ((kept >> i & 1) == 0) continue;
    const FolderChange& c = copy.unsynced_[i];
    // Each change is what it does to the names: a rename names its file under the new name and
    // drops the old name, whatever the old name stands for on disk.
    if (c.kind != FolderChange::kCreate) folder.erase(c.from);
    if (c.kind != FolderChange::kRemove) folder[c.to] = c.file;
  }
  // Every surviving file drops back to its synced bytes, so a created file that was never synced
  // comes back empty. The copy constructor's deep copy leaves this Env untouched.
  for (auto& f : folder) f.second->bytes = f.second->synced;
  copy.files_ = folder;
  copy.durable_ = folder;
  copy.unsynced_.clear();
  return copy;
}

MemEnv MemEnv::remounted() const {
  MemEnv copy(*this);
  // New numbers, from a range no file had before, so that none keeps its identity.
  copy.nextId_ += 1000;
  ++copy.volume_;
  for (auto& f : copy.files_) {
    MemFile& file = *f.second;
    // Taking the numbers from newFile follows the fileIds mode, so under kSharedLow64 only idHigh
    // changes.
    const std::shared_ptr<File> fresh = copy.newFile();
    file.idHigh = fresh->idHigh;
    file.id = fresh->id;
    // Everything counts as on disk after the remount: bytes synced, current names durable, no
    // pending changes.
    file.synced = file.bytes;
  }
  copy.durable_ = copy.files_;
  copy.unsynced_.clear();
  return copy;
}

}  // namespace statics_clean
