// MemEnv: an Env whose files live in memory, for fast tests and fuzzing, and a model of a power
// cut in the manner of a fault-injecting file system that forgets what was not synced.
//
// Each file keeps, beside its bytes, the bytes it had at its last sync. The folder keeps, beside
// the names the running process sees, the names as of its last sync and the list of changes made
// since (creates, renames, removes). A power cut loses every byte written since a file's last sync
// and any subset of the unsynced folder changes: a file system need not keep them in order.
// Files put() by a test are on disk already, as inputs are.
//
// Beside its files, a folder can hold things that are not regular files (specials), put there by
// a test, which behave as they do on POSIX: a rename or removal of a link or a FIFO takes it
// away, so that a test sees any such thing the tool moves. Files can be made read-only, in use,
// mapped or held for writing, which behave as on Windows: none of the first three can be replaced
// or removed, a file in use cannot be renamed either, and one held for writing cannot be opened by
// a reader that keeps writers out; a hold can end at a time on the Env's clock, which only sleeps
// move on. File
// IDs can be made to behave as on the file systems that keep them less well than POSIX does
// (FileIds), and the disk can be mounted again (remounted).

#ifndef STATICS_CLEAN_TESTS_SUPPORT_MEM_ENV_H_
#define STATICS_CLEAN_TESTS_SUPPORT_MEM_ENV_H_

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "util/env.h"

namespace statics_clean {

// One file: its bytes, its bytes as of its last sync, and its identity (128 bits), which a rename
// keeps, except as MemEnv::fileIds says.
struct MemFile {
  std::string bytes;
  std::string synced;
  uint64_t idHigh = 0;
  uint64_t id = 0;
};

class MemEnv : public Env {
 public:
  MemEnv() = default;
  MemEnv(const MemEnv& other);  // a deep copy of the files; no lock is held in the copy
  MemEnv& operator=(const MemEnv&) = delete;

  using Env::openReadable;
  Status openReadable(const std::string& path, Writers writers,
                      std::unique_ptr<ReadableFile>* file) override;
  Status createWritable(const std::string& path, std::unique_ptr<WritableFile>* file) override;
  Status renameReplacing(const std::string& from, const std::string& to) override;
  Status removeFile(const std::string& path) override;
  Status lockFile(const std::string& path, bool (*mayTakeOver)(const FileInfo& found),
                  std::unique_ptr<FileLock>* lock) override;
  Status unlockFile(std::unique_ptr<FileLock> lock) override;
  Status syncFolder(const std::string& folder) override;
  Status fileInfo(const std::string& path, FileInfo* info) override;
  // A link among the specials leads nowhere (its target is not modelled): kNotFound.
  Status linkedFileInfo(const std::string& path, FileInfo* info) override;
  bool isTerminal(std::FILE*) override { return terminal; }
  // The folder "." is "/maps".
  std::string fullPath(const std::string& folder) override {
    return folder.empty() || folder == "." ? "/maps" : "/maps/" + folder;
  }
  std::string programFolder() override { return programFolderPath; }
  // The working folder stays "/maps": the files' paths are taken as they are.
  Status setWorkingFolder(const std::string& folder) override {
    return Status(Status::kIoError, folder, "Operation not supported");
  }
  void writeText(std::FILE* stream, const std::string& text) override {
    std::fputs(text.c_str(), stream);
    std::fflush(stream);
  }
  bool canWriteAtOnce(std::FILE*) override { return writeAtOnce; }
  std::string streamError(int error) override { return std::strerror(error); }
  // The clock stands still but for sleeps, which move it on at once, and let go each file held
  // until a time they reach (heldUntil).
  uint64_t nowMicros() override { return clockMicros_; }
  void sleepForMicroseconds(uint64_t micros) override;

  // Puts a file that is on disk already: its bytes synced, its name too.
  void put(const std::string& path, std::string bytes);
  // The contents of path; REQUIRES: it exists.
  std::string get(const std::string& path) const;
  bool has(const std::string& path) const { return files_.count(path) > 0; }
  // The paths of all files, sorted.
  std::set<std::string> names() const;
  // True while a lock taken on path is held.
  bool locked(const std::string& path) const { return locks_.count(path) > 0; }

  // The folder changes made since the folder was last synced, in order, described for messages.
  std::vector<std::string> unsyncedChanges() const;
  // What the disk holds after a power cut now: the files as of their last sync, and the names as
  // of the folder's last sync with those of the unsynced changes whose bit is set in kept
  // (change i is bit i) applied in their order. No lock is held.
  // REQUIRES: unsyncedChanges().size() < 64.
  MemEnv afterPowerCut(uint64_t kept) const;
  // The disk mounted again, after it was taken out and put back (or, made of afterPowerCut's
  // result, after a power cut): every file keeps its name and bytes, and gets a new
  // identity, on a new device number, as Linux gives the files of a FAT or exFAT disk.
  MemEnv remounted() const;

  // How the file IDs that fileInfo gives behave.
  enum class FileIds {
    kStable,  // unique, and kept through every rename
    // As on FAT and exFAT, where the ID comes from the position of the file's directory entry: a
    // rename to a longer name gives the file a new one (a rename the disk loses gives it back).
    kChangedByLongerRename,
    // As ReFS may: every file has the same low 64 bits, and only the high 64 bits of its 128-bit
    // ID tell it from another.
    kSharedLow64,
  };
  FileIds fileIds = FileIds::kStable;  // set before the files are made

  std::map<std::string, FileKind> specials;  // what is not a regular file, by path
  std::set<std::string> readOnly;            // files that cannot be replaced or removed
  std::set<std::string> inUse;               // files held open by another program
  // Files of which another program has mapped a view into memory, holding no handle on them: they
  // can be renamed, but not replaced or removed, and fileInfo does not tell them in use (the
  // Windows Env finds out as the replacement or removal fails, and says they are held).
  std::set<std::string> mapped;
  // Files that another program (an editor) has open for writing, sharing reading.
  std::set<std::string> heldForWriting;
  // Files of inUse or mapped that their holder lets go once the clock reaches the time given, in
  // microseconds.
  std::map<std::string, uint64_t> heldUntil;
  bool terminal = false;
  bool writeAtOnce = true;  // what canWriteAtOnce says of every stream
  std::string programFolderPath;  // what programFolder says: none

 private:
  using File = MemFile;
  struct FolderChange {
    enum Kind { kCreate, kRename, kRemove } kind;
    std::string from;  // kRename and kRemove
    std::string to;    // kCreate and kRename
    std::shared_ptr<File> file;
  };
  using Folder = std::map<std::string, std::shared_ptr<File>>;
  friend class MemFileLock;

  std::shared_ptr<File> newFile();
  // What stops the name path from being replaced by a rename or removed: held by another
  // program, read-only, or a directory. OK otherwise.
  Status checkUnlinkable(const std::string& path) const;

  Folder files_;    // the names the running process sees
  Folder durable_;  // the names as of the folder's last sync
  std::vector<FolderChange> unsynced_;
  std::set<std::string> locks_;
  uint64_t nextId_ = 1;
  uint64_t volume_ = 1;
  uint64_t clockMicros_ = 0;
};

}  // namespace statics_clean

#endif  // STATICS_CLEAN_TESTS_SUPPORT_MEM_ENV_H_
