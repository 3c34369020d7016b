// Env: the tool's one seam to the platform.
//
// Every opening, reading, seeking, writing, syncing, closing, renaming, removing and looking up of
// a file goes through an Env, and so do the run lock, the syncing of a folder, the program's own
// folder and the working folder, and what the tool needs of its console: whether a stream is a
// terminal, and writing text to it. Env::Default() is
// the real system of the platform the tool was built for; tests substitute an in-memory Env, or
// one that fails a chosen operation (an EnvWrapper around another), so that every failure path can
// be driven.
//
// The Env's failures are Status values with these codes, and no others: kNotFound when the named
// file does not exist; kLocked and kForeign from lockFile, when another holder has the lock or the
// lock's name holds something that is not a lock file of the tool's; kIoError for anything else.
// The reason is the system's, worded as POSIX words it on every platform, so that the same
// failure reads the same everywhere; the Env says nothing in the tool's own words. Beside it, the
// Env sets the failure's cause (Status::Cause), mapped once from the platform's error: what the
// tool does about a failure, and what it advises, goes by the cause alone.
//
// Paths are passed as they are and used relative to the working folder. Every file is opened
// in binary mode: bytes are read and written exactly, with no line-end translation. Positions and
// sizes are 64-bit on every platform.

#ifndef STATICS_CLEAN_UTIL_ENV_H_
#define STATICS_CLEAN_UTIL_ENV_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "util/status.h"

namespace statics_clean {

// A file open for reading. Closed when destroyed.
class ReadableFile {
 public:
  virtual ~ReadableFile() = default;

  // Reads up to n bytes at the current position into buf and advances the position.
  // *got < n only when the end of the file was reached; a read that the platform cuts short for
  // any other reason is retried.
  virtual Status read(char* buf, size_t n, size_t* got) = 0;

  // Moves the position to byte pos, counted from the start of the file.
  virtual Status seek(uint64_t pos) = 0;

  // The size of the file in bytes.
  virtual Status size(uint64_t* bytes) = 0;
};

// A file open for writing, created new. Closed by close(); a file destroyed without close() is
// closed with its errors ignored, which is how an abandoned output is let go.
class WritableFile {
 public:
  virtual ~WritableFile() = default;

  // Writes all n bytes at the end of the file; a failure (a full disk, say) is an error, never a
  // short write.
  virtual Status append(const char* data, size_t n) = 0;

  // Sets aside room on the disk for the file's first bytes bytes, without changing its size, so
  // that the appends that follow need not find it piece by piece. Room left unwritten is given
  // back by sync(). A hint: where the system has no such call, it does nothing; a failure (no
  // such room, say) may be ignored, and the appends then find room as they go.
  virtual Status reserve(uint64_t bytes) = 0;

  // Makes what was written durable on the storage device.
  virtual Status sync() = 0;

  // REQUIRES: not closed yet.
  virtual Status close() = 0;
};

// What stands under a name. Only a regular file can be one of the tool's own: anything else under
// one of its names was put there by someone else and is never moved or removed. A link is a name
// that stands for another file: a symbolic link, and on Windows a junction; a file that a driver
// keeps in a way of its own (a sync client's placeholder, on Windows a reparse point of another
// kind) is the file it is.
enum class FileKind { kRegular, kDirectory, kSymlink, kOther };

// Whether other programs may write to a file that the tool has open for reading.
enum class Writers {
  // A file read over the length of a run (a map file): a writer meanwhile could give the pass
  // a mix of two states of it, which nothing in the file would show.
  kExcluded,
  // A small file read through at the start (the list), which its editor may keep open.
  kAllowed,
};

// What Env::fileInfo tells of a name, without following a link.
struct FileInfo {
  FileKind kind = FileKind::kRegular;
  // The file's identity, which the tool's renames keep and no other file has at the same time:
  // device and inode on POSIX; on Windows the volume serial number and the file ID, 128 bits
  // where the file system has them (ReFS, whose 64-bit index need not be unique), else the
  // 64-bit file index. A FAT or exFAT file keeps its index through a rename only when the new
  // name is not longer than the old one, which the names of the tool's files see to.
  uint64_t volume = 0;
  uint64_t fileIdHigh = 0;  // the high 64 bits of a 128-bit file ID; 0 where there are only 64
  uint64_t fileId = 0;
  uint64_t size = 0;
  // The platform would refuse to replace or remove it: the read-only attribute on Windows.
  // Always false on POSIX, where a file's own permissions do not stop a rename over it.
  bool readOnly = false;
  // Another program holds it open in a way that stops a rename or removal now: on Windows, opened
  // without sharing delete access. (A view of the file mapped into memory stops its removal too,
  // but cannot be seen without trying: the removal then fails as held.) Always false on POSIX.
  bool inUse = false;
};

// True when a and b, looked at in one run, are the same file: the same volume and file ID.
inline bool sameIdentity(const FileInfo& a, const FileInfo& b) {
  return a.volume == b.volume && a.fileIdHigh == b.fileIdHigh && a.fileId == b.fileId;
}

// An exclusive lock taken with Env::lockFile.
class FileLock {
 public:
  virtual ~FileLock() = default;
};

class Env {
 public:
  virtual ~Env() = default;

  // The platform's real file system. Never destroyed.
  static Env* Default();

  // The Env that the tool's own checks of itself (assertions) look at files through: the same
  // files, without what a wrapper adds, so that a check is not one of the operations a test
  // counts, logs or fails.
  virtual Env* forChecks() { return this; }

  // Opens an existing file for reading. A missing file gives kNotFound; a directory, or
  // anything else that is not a regular file (a named pipe, a device), is an error too, since no
  // file of the tool is one. Opening never waits: not for a writer of a named pipe either.
  // Others may read the file meanwhile, and rename or remove it; writers says whether they may
  // also write to it. Where they may not, an open fails while another program has the file open
  // for writing (on Windows; POSIX keeps no writer out).
  virtual Status openReadable(const std::string& path, Writers writers,
                              std::unique_ptr<ReadableFile>* file) = 0;
  // The same, with writers kept out: what is read is the file as it stands, however long the
  // reading lasts.
  Status openReadable(const std::string& path, std::unique_ptr<ReadableFile>* file) {
    return openReadable(path, Writers::kExcluded, file);
  }

  // Creates a new file for writing with the permissions a plain create gives.
  // Fails if the path already exists, so that a file of somebody else's is never written through.
  virtual Status createWritable(const std::string& path, std::unique_ptr<WritableFile>* file) = 0;

  // Renames from to to, replacing a file already called to.
  virtual Status renameReplacing(const std::string& from, const std::string& to) = 0;

  // Removes a file. A missing file gives kNotFound. Once it returns, the name is free, also where
  // another program still has the file open, sharing delete access (on Windows, such a file
  // would keep its name until that program let go: it is removed with POSIX semantics where the
  // file system has them, and else first renamed to a name of its own, which goes with it).
  virtual Status removeFile(const std::string& path) = 0;

  // Takes the exclusive lock that the file path stands for, creating the file if need be, without
  // waiting: a lock that another holder has gives kLocked at once. The lock is the operating
  // system's, so it ends with its holder's process however that ends (killed, crashed, the power
  // cut), and may leave its file. What stands under path is looked at first, without following a
  // link and unopened where the platform can tell: a file for which mayTakeOver is true is taken
  // over; anything else is left as it is, and gives kForeign with no reason, for the caller to say
  // what it found. Which files a caller takes over is its own (the run lock's: run_lock.h).
  virtual Status lockFile(const std::string& path, bool (*mayTakeOver)(const FileInfo& found),
                          std::unique_ptr<FileLock>* lock) = 0;

  // Removes the lock's file and then drops the lock, so that no one can take a lock on a file that
  // is on its way out. An error means the file could not be removed; the lock is dropped all the
  // same. A FileLock destroyed without unlockFile is dropped as a killed holder's is, and may leave
  // its file behind.
  virtual Status unlockFile(std::unique_ptr<FileLock> lock) = 0;

  // Makes the creations, renames and removals of files in folder durable: once it returns, a
  // power cut no longer undoes them. Where the platform has no such call, its renames are written
  // through instead and this does nothing.
  virtual Status syncFolder(const std::string& folder) = 0;

  // Tells what stands under path, without following a link and without opening it for reading
  // or writing. Nothing there gives kNotFound.
  virtual Status fileInfo(const std::string& path, FileInfo* info) = 0;

  // Tells what path leads to, following symbolic links (and on Windows any reparse point that
  // leads to another file): the file that opening path reaches, without opening it for reading or
  // writing. Nothing there, or a link that leads nowhere, gives kNotFound.
  virtual Status linkedFileInfo(const std::string& path, FileInfo* info) = 0;

  // True when something exists under path (a failure to look counts as something).
  bool fileExists(const std::string& path) {
    FileInfo info;
    return fileInfo(path, &info).code() != Status::kNotFound;
  }

  // True when stream is connected to a terminal (a console window).
  virtual bool isTerminal(std::FILE* stream) = 0;

  // The full path of folder, as the system names it (on Windows with its drive, in backslashes),
  // in UTF-8, so that a message can say where the tool looked; folder itself if it has none.
  virtual std::string fullPath(const std::string& folder) = 0;

  // The folder that holds the program's own file, as the system names it, in UTF-8 (on Windows
  // with its drive, in backslashes); empty where the system cannot tell. A program started "as
  // administrator" on Windows works in C:\Windows\System32, whatever folder it lies in.
  virtual std::string programFolder() = 0;

  // Makes folder the working folder, against which every relative path is taken from then on.
  virtual Status setWorkingFolder(const std::string& folder) = 0;

  // Writes text (UTF-8) to stream and flushes it. A Windows console is given the characters
  // themselves, so that a name in any script shows as it is; anywhere else the bytes go as they
  // are.
  virtual void writeText(std::FILE* stream, const std::string& text) = 0;

  // The system's own "ANSI" code page, the one a Windows editor saves "ANSI" text in: sets *chars
  // to the characters of bytes in it (one for each byte, or for each pair of bytes that is one
  // character in a code page of East Asian scripts; kNoCharacter, util/text.h, for a byte that is
  // none there) and returns true. Returns false where the system has no such page: on POSIX,
  // whose text is UTF-8, and in the tests' Envs, which keep this default unless they act as a
  // Windows of a given page. What the tool does without one is the list reader's to say.
  virtual bool decodeAnsi(const std::string& bytes, std::u32string* chars);

  // True when a line of text written to stream now would not wait: false for a pipe or a terminal
  // whose reader has stopped taking what is written. A run that was asked to stop writes a line
  // only then, so that a reader who no longer reads cannot keep it from ending. Allocates nothing.
  // Where the platform cannot tell (Windows) it is true: there the stop request itself cancels a
  // write that waits.
  virtual bool canWriteAtOnce(std::FILE* stream) = 0;

  // Why a write to a standard stream failed, from the errno the C library set then, worded as on
  // POSIX. (On Windows that errno is "Invalid argument" for a pipe whose reader has gone; the
  // system's error, which the C library keeps beside it, says more.)
  virtual std::string streamError(int error) = 0;

  // Microseconds on a clock that only goes forward, from a start of its own: for timing a wait.
  virtual uint64_t nowMicros() = 0;

  // Returns after micros microseconds at the least. A stop request does not cut it short.
  virtual void sleepForMicroseconds(uint64_t micros) = 0;
};

// An Env that passes every call to another: a test's Env derives from it and overrides only the
// calls it changes.
class EnvWrapper : public Env {
 public:
  explicit EnvWrapper(Env* target) : target_(target) {}
  Env* target() const { return target_; }

  Env* forChecks() override { return target_->forChecks(); }

  using Env::openReadable;
  Status openReadable(const std::string& path, Writers writers,
                      std::unique_ptr<ReadableFile>* file) override {
    return target_->openReadable(path, writers, file);
  }
  Status createWritable(const std::string& path, std::unique_ptr<WritableFile>* file) override {
    return target_->createWritable(path, file);
  }
  Status renameReplacing(const std::string& from, const std::string& to) override {
    return target_->renameReplacing(from, to);
  }
  Status removeFile(const std::string& path) override { return target_->removeFile(path); }
  Status lockFile(const std::string& path, bool (*mayTakeOver)(const FileInfo& found),
                  std::unique_ptr<FileLock>* lock) override {
    return target_->lockFile(path, mayTakeOver, lock);
  }
  Status unlockFile(std::unique_ptr<FileLock> lock) override {
    return target_->unlockFile(std::move(lock));
  }
  Status syncFolder(const std::string& folder) override { return target_->syncFolder(folder); }
  Status fileInfo(const std::string& path, FileInfo* info) override {
    return target_->fileInfo(path, info);
  }
  Status linkedFileInfo(const std::string& path, FileInfo* info) override {
    return target_->linkedFileInfo(path, info);
  }
  bool isTerminal(std::FILE* stream) override { return target_->isTerminal(stream); }
  std::string fullPath(const std::string& folder) override { return target_->fullPath(folder); }
  std::string programFolder() override { return target_->programFolder(); }
  Status setWorkingFolder(const std::string& folder) override {
    return target_->setWorkingFolder(folder);
  }
  void writeText(std::FILE* stream, const std::string& text) override {
    target_->writeText(stream, text);
  }
  bool decodeAnsi(const std::string& bytes, std::u32string* chars) override {
    return target_->decodeAnsi(bytes, chars);
  }
  bool canWriteAtOnce(std::FILE* stream) override { return target_->canWriteAtOnce(stream); }
  std::string streamError(int error) override { return target_->streamError(error); }
  uint64_t nowMicros() override { return target_->nowMicros(); }
  void sleepForMicroseconds(uint64_t micros) override { target_->sleepForMicroseconds(micros); }

 private:
  Env* target_;
};

}  // namespace statics_clean

#endif  // STATICS_CLEAN_UTIL_ENV_H_
