// The Env of POSIX systems: plain file descriptors, so that every failure is seen with its errno.
//
// Each call that a signal may cut short is made again when it is (retryWhileInterrupted): the
// tool's stop requests interrupt only the console's writes, which are not made here, and a close,
// which is not made again (see PosixWritableFile::close).

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "util/env.h"
#include "util/retry.h"

namespace statics_clean {
namespace {

// The one place where an errno becomes a cause: the rest of the tool looks at the cause, and only
// shows the system's words.
Status::Cause causeOf(int err) {
  switch (err) {
    case ENOSPC:
    case EDQUOT: return Status::Cause::kNoSpace;
    case EFBIG: return Status::Cause::kFileTooLarge;
    case EACCES:
    case EPERM:
    case EROFS: return Status::Cause::kNoPermission;
    case EMFILE:
    case ENFILE: return Status::Cause::kTooManyOpenFiles;
    case EIO: return Status::Cause::kDeviceError;
    default: return Status::Cause::kNone;
  }
}

Status errnoStatus(const std::string& path, int err) {
  return Status(err == ENOENT ? Status::kNotFound : Status::kIoError, path, std::strerror(err),
                causeOf(err));
}

// What lockFile gives for a name it may not take over.
Status notALockFile(const std::string& path) {
  return Status(Status::kForeign, path, std::string());
}

FileKind kindOf(mode_t mode) {
  if (S_ISREG(mode)) return FileKind::kRegular;
  if (S_ISDIR(mode)) return FileKind::kDirectory;
  if (S_ISLNK(mode)) return FileKind::kSymlink;
  return FileKind::kOther;
}

FileInfo infoOf(const struct stat& st) {
  FileInfo info;
  info.kind = kindOf(st.st_mode);
  info.volume = static_cast<uint64_t>(st.st_dev);
  info.fileId = static_cast<uint64_t>(st.st_ino);
  info.size = static_cast<uint64_t>(st.st_size);
  return info;  // never read-only or in use: nothing on POSIX stops a rename over a file
}

// Why a file that opened is not one the tool reads, or null when it is a regular file.
const char* notARegularFile(mode_t mode) {
  if (S_ISREG(mode)) return nullptr;
  if (S_ISDIR(mode)) return std::strerror(EISDIR);
  if (S_ISFIFO(mode)) return "Is a named pipe, not a regular file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "Is a device, not a regular file";
  if (S_ISSOCK(mode)) return "Is a socket, not a regular file";
  return "Is not a regular file";
}

// Opens path; returns the descriptor, or -1 with errno set. Every file the tool opens is closed
// on exec, so that no program started meanwhile inherits it (or its lock).
int openRetrying(const char* path, int flags, mode_t mode = 0) {
  return retryWhileInterrupted([&] { return ::open(path, flags | O_CLOEXEC, mode); });
}

int lstatRetrying(const char* path, struct stat* st) {
  return retryWhileInterrupted([&] { return ::lstat(path, st); });
}

int fstatRetrying(int fd, struct stat* st) {
  return retryWhileInterrupted([&] { return ::fstat(fd, st); });
}

class PosixReadableFile : public ReadableFile {
 public:
  explicit PosixReadableFile(std::string path) : path_(std::move(path)) {}
  ~PosixReadableFile() override {
    if (fd_ >= 0) ::close(fd_);
  }
  void adopt(int fd) { fd_ = fd; }

  Status read(char* buf, size_t n, size_t* got) override {
    size_t done = 0;
    while (done < n) {
      const ssize_t r = retryWhileInterrupted([&] { return ::read(fd_, buf + done, n - done); });
      if (r < 0) {
        *got = done;
        return errnoStatus(path_, errno);
      }
      if (r == 0) break;
      done += static_cast<size_t>(r);
    }
    *got = done;
    return Status::OK();
  }

  Status seek(uint64_t pos) override {
    if (::lseek(fd_, static_cast<off_t>(pos), SEEK_SET) < 0) return errnoStatus(path_, errno);
    return Status::OK();
  }

  Status size(uint64_t* bytes) override {
    struct stat st;
    if (fstatRetrying(fd_, &st) != 0) return errnoStatus(path_, errno);
    *bytes = static_cast<uint64_t>(st.st_size);
    return Status::OK();
  }

 private:
  std::string path_;
  int fd_ = -1;
};

class PosixWritableFile : public WritableFile {
 public:
  explicit PosixWritableFile(std::string path) : path_(std::move(path)) {}
  ~PosixWritableFile() override {
    if (fd_ >= 0) ::close(fd_);
  }
  void adopt(int fd) { fd_ = fd; }

  Status append(const char* data, size_t n) override {
    while (n > 0) {
      const ssize_t w = retryWhileInterrupted([&] { return ::write(fd_, data, n); });
      if (w < 0) return errnoStatus(path_, errno);
      data += w;
      n -= static_cast<size_t>(w);
      written_ += static_cast<uint64_t>(w);
    }
#ifdef __linux__
    // Start writing what has piled up to the device now, without waiting for it, so that the
    // sync() at the end has little left to do and the disk works while the pass computes.
    if (written_ - kicked_ >= kWritebackStep) {
      ::sync_file_range(fd_, static_cast<off_t>(kicked_), static_cast<off_t>(written_ - kicked_),
                        SYNC_FILE_RANGE_WRITE);
      kicked_ = written_;
    }
#endif
    return Status::OK();
  }

  Status reserve(uint64_t bytes) override {
#ifdef __linux__
    // The blocks are allocated now, whole, where ext4 would otherwise reserve and account for
    // each page of the file as it is written.
    // A file system that cannot reserve (a FUSE one, say) fails, and the file is written as if
    // nothing had been asked. A reservation that failed part way (a full disk) gives back at once
    // what it took, as well as it can; only one that succeeded is given back by sync().
    if (bytes == 0) return Status::OK();
    if (retryWhileInterrupted([&] {
          return ::fallocate(fd_, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(bytes));
        }) != 0) {
      const int error = errno;
      retryWhileInterrupted([&] { return ::ftruncate(fd_, static_cast<off_t>(written_)); });
      return errnoStatus(path_, error);
    }
    reserved_ = true;
#else
    (void)bytes;
#endif
    return Status::OK();
  }

  Status sync() override {
    // The room reserved past what was written is given back: a truncation to the file's own size
    // frees the blocks past its end.
    if (reserved_ && retryWhileInterrupted([&] {
          return ::ftruncate(fd_, static_cast<off_t>(written_));
        }) != 0) {
      return errnoStatus(path_, errno);
    }
    if (retryWhileInterrupted([&] { return ::fsync(fd_); }) != 0) return errnoStatus(path_, errno);
    return Status::OK();
  }

  // A close that a signal cuts short has let the descriptor go all the same (on Linux; POSIX lets
  // a system do either), so it is not made again: the number may be another file's by then. Nor
  // is it a failure: the tool closes a file after its sync, which has put its bytes on disk.
  Status close() override {
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) return errnoStatus(path_, errno);
    return Status::OK();
  }

 private:
  static constexpr uint64_t kWritebackStep = 8 << 20;
  std::string path_;
  int fd_ = -1;
  uint64_t written_ = 0;
  uint64_t kicked_ = 0;
  bool reserved_ = false;
};

// A lock taken with flock(): the kernel drops it when the last descriptor of the open file goes,
// which is when its process ends, however it ends. (A record lock of fcntl would be dropped by
// any close of the file in the process; flock has no such trap.)
class PosixFileLock : public FileLock {
 public:
  explicit PosixFileLock(std::string path) : path_(std::move(path)) {}
  ~PosixFileLock() override {
    if (fd_ >= 0) ::close(fd_);
  }
  void adopt(int fd) { fd_ = fd; }

  // Removes the file, then drops the lock with the descriptor.
  Status unlock() {
    Status s;
    if (retryWhileInterrupted([&] { return ::unlink(path_.c_str()); }) != 0) {
      s = errnoStatus(path_, errno);
    }
    ::close(fd_);
    fd_ = -1;
    return s;
  }

 private:
  std::string path_;
  int fd_ = -1;
};

// How often lockFile opens the file again after its holder removed it under our feet.
constexpr int kLockAttempts = 100;

class PosixEnv : public Env {
 public:
  using Env::openReadable;

  // Each file object is made before its descriptor is opened, so that an allocation failure
  // leaves no descriptor open and no file created behind. No open keeps a writer out here.
  Status openReadable(const std::string& path, Writers,
                      std::unique_ptr<ReadableFile>* file) override {
    std::unique_ptr<PosixReadableFile> f(new PosixReadableFile(path));
    // Without O_NONBLOCK, opening a named pipe waits for a writer, for ever.
    const int fd = openRetrying(path.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd < 0) return errnoStatus(path, errno);
    f->adopt(fd);
    struct stat st;
    if (fstatRetrying(fd, &st) != 0) return errnoStatus(path, errno);
    if (const char* why = notARegularFile(st.st_mode)) return Status(Status::kIoError, path, why);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    *file = std::move(f);
    return Status::OK();
  }

  Status createWritable(const std::string& path, std::unique_ptr<WritableFile>* file) override {
    std::unique_ptr<PosixWritableFile> f(new PosixWritableFile(path));
    const int fd = openRetrying(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (fd < 0) return errnoStatus(path, errno);
    f->adopt(fd);
    *file = std::move(f);
    return Status::OK();
  }

  Status renameReplacing(const std::string& from, const std::string& to) override {
    if (retryWhileInterrupted([&] { return ::rename(from.c_str(), to.c_str()); }) != 0) {
      return errnoStatus(to, errno);
    }
    return Status::OK();
  }

  Status removeFile(const std::string& path) override {
    if (retryWhileInterrupted([&] { return ::unlink(path.c_str()); }) != 0) {
      return errnoStatus(path, errno);
    }
    return Status::OK();
  }

  Status lockFile(const std::string& path, bool (*mayTakeOver)(const FileInfo& found),
                  std::unique_ptr<FileLock>* lock) override {
    std::unique_ptr<PosixFileLock> l(new PosixFileLock(path));
    for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
      // Whatever stands under the name is looked at before it is opened: opening a device or a
      // FIFO can have effects of its own, and the file is removed at the end.
      struct stat before;
      if (lstatRetrying(path.c_str(), &before) == 0) {
        if (!mayTakeOver(infoOf(before))) return notALockFile(path);
      } else if (errno != ENOENT) {
        return errnoStatus(path, errno);
      }
      // Open for writing too: on network file systems flock is a record lock, which needs it.
      // Not through a symbolic link, and without waiting on a FIFO put there since the look.
      const int fd = openRetrying(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK, 0666);
      if (fd < 0) {
        if (errno == ELOOP) return notALockFile(path);
        return errnoStatus(path, errno);
      }
      l->adopt(fd);
      struct stat held;
      if (fstatRetrying(fd, &held) != 0) return errnoStatus(path, errno);
      if (!mayTakeOver(infoOf(held))) return notALockFile(path);
      if (retryWhileInterrupted([&] { return ::flock(fd, LOCK_EX | LOCK_NB); }) != 0) {
        if (errno == EWOULDBLOCK) return Status(Status::kLocked, path, "locked by another process");
        return errnoStatus(path, errno);
      }
      // A holder that finished between our open and our lock has removed the file we opened: the
      // lock is then on a file no one else can find, and the name may already be another's lock.
      // Only a lock on the file the name leads to counts.
      struct stat named;
      if (lstatRetrying(path.c_str(), &named) == 0 && named.st_dev == held.st_dev &&
          named.st_ino == held.st_ino) {
        *lock = std::move(l);
        return Status::OK();
      }
      l.reset(new PosixFileLock(path));
    }
    return Status(Status::kIoError, path, "keeps being replaced while it is locked");
  }

  Status unlockFile(std::unique_ptr<FileLock> lock) override {
    return static_cast<PosixFileLock*>(lock.get())->unlock();
  }

  Status syncFolder(const std::string& folder) override {
    // Allocates nothing unless it fails: the commit must not stop half way for want of memory.
    const char* path = folder.empty() ? "." : folder.c_str();
    const int fd = openRetrying(path, O_RDONLY | O_DIRECTORY);
    if (fd < 0) return errnoStatus(path, errno);
    const int r = retryWhileInterrupted([&] { return ::fsync(fd); });
    int err = errno;
    ::close(fd);
    // A file system that cannot sync a folder says EINVAL; there is nothing more to do there.
    if (r != 0 && err != EINVAL) return errnoStatus(path, err);
    return Status::OK();
  }

  Status fileInfo(const std::string& path, FileInfo* info) override {
    struct stat st;
    if (lstatRetrying(path.c_str(), &st) != 0) return errnoStatus(path, errno);
    *info = infoOf(st);
    return Status::OK();
  }

  Status linkedFileInfo(const std::string& path, FileInfo* info) override {
    struct stat st;
    if (retryWhileInterrupted([&] { return ::stat(path.c_str(), &st); }) != 0) {
      return errnoStatus(path, errno);
    }
    *info = infoOf(st);
    return Status::OK();
  }

  bool isTerminal(std::FILE* stream) override { return ::isatty(::fileno(stream)) == 1; }

  std::string fullPath(const std::string& folder) override {
    std::unique_ptr<char, void (*)(void*)> full(
        ::realpath(folder.empty() ? "." : folder.c_str(), nullptr), std::free);
    return full != nullptr ? std::string(full.get()) : folder;
  }

  std::string programFolder() override {
#ifdef __linux__
    // The kernel names the program's file, with its links resolved.
    std::string path(256, '\0');
    for (;;) {
      const ssize_t n = ::readlink("/proc/self/exe", &path[0], path.size());
      if (n < 0) return std::string();
      if (static_cast<size_t>(n) < path.size()) {
        path.resize(static_cast<size_t>(n));
        break;
      }
      path.resize(path.size() * 2);  // cut short: a longer buffer
    }
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return std::string();
    return path.substr(0, slash == 0 ? 1 : slash);
#else
    return std::string();
#endif
  }

  Status setWorkingFolder(const std::string& folder) override {
    if (retryWhileInterrupted([&] { return ::chdir(folder.c_str()); }) != 0) {
      return errnoStatus(folder, errno);
    }
    return Status::OK();
  }

  void writeText(std::FILE* stream, const std::string& text) override {
    std::fputs(text.c_str(), stream);
    std::fflush(stream);
  }

  bool canWriteAtOnce(std::FILE* stream) override {
    // Room in a pipe (POLLOUT) is room for a line of up to PIPE_BUF bytes, which a pipe takes
    // whole. A reader gone or a stream that cannot be written (POLLERR, POLLHUP, POLLNVAL) fails
    // a write at once: that does not wait either.
    struct pollfd out = {::fileno(stream), POLLOUT, 0};
    return ::poll(&out, 1, 0) > 0;
  }

  std::string streamError(int error) override { return std::strerror(error); }

  uint64_t nowMicros() override {
    struct timespec now;
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000u + static_cast<uint64_t>(now.tv_nsec) / 1000u;
  }

  void sleepForMicroseconds(uint64_t micros) override {
    struct timespec left;
    left.tv_sec = static_cast<time_t>(micros / 1000000u);
    left.tv_nsec = static_cast<long>(micros % 1000000u) * 1000;
    // A stop request cuts the sleep short: the rest is slept.
    while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
  }
};

}  // namespace

Env* Env::Default() {
  static PosixEnv* env = new PosixEnv;
  return env;
}

}  // namespace statics_clean
