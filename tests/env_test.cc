// The platform's Env on the real file system: what the rest of the tool relies on from it, where
// the platforms differ underneath.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "diagnostics.h"
#include "commit/run_lock.h"
#include "support/fixtures.h"
#include "support/process.h"
#include "util/env.h"
#include "util/retry.h"

#ifdef _WIN32
#include <windows.h>

#include "util/env_windows.h"
#else
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include <cstdio>
#endif

namespace statics_clean {
namespace {

TEST(PlatformEnv, TheLockExcludesASecondHolderUntilUnlockedAndLeavesNoFile) {
  TempDir dir;
  Env* env = Env::Default();
  const std::string path = dir.file("statics-clean.lock");
  std::unique_ptr<FileLock> first;
  ASSERT_TRUE(env->lockFile(path, mayTakeOverLockFile, &first).ok());
  EXPECT_TRUE(env->fileExists(path));
  std::unique_ptr<FileLock> second;
  Status s = env->lockFile(path, mayTakeOverLockFile, &second);
  EXPECT_EQ(s.code(), Status::kLocked) << diagnosticLine(s);
  EXPECT_EQ(second, nullptr);
  EXPECT_TRUE(env->unlockFile(std::move(first)).ok());
  EXPECT_FALSE(env->fileExists(path));
  ASSERT_TRUE(env->lockFile(path, mayTakeOverLockFile, &second).ok());
  EXPECT_TRUE(env->unlockFile(std::move(second)).ok());
  EXPECT_EQ(dir.names(), std::vector<std::string>{});
}

TEST(PlatformEnv, AnEmptyLockFileThatNoOneHoldsIsTakenOver) {
  // What a run cut off by a power cut leaves.
  TempDir dir;
  Env* env = Env::Default();
  const std::string path = dir.file("statics-clean.lock");
  writeFile(path, "");
  std::unique_ptr<FileLock> lock;
  ASSERT_TRUE(env->lockFile(path, mayTakeOverLockFile, &lock).ok());
  EXPECT_TRUE(env->unlockFile(std::move(lock)).ok());
  EXPECT_FALSE(env->fileExists(path));
}

// Puts something that is not an empty regular file under path: kind is "file", "directory",
// "symlink" or "fifo". Returns false where the platform cannot make it here.
bool putForeign(const TempDir& dir, const std::string& path, const std::string& kind) {
  std::error_code ec;
  if (kind == "file") {
    writeFile(path, "somebody's notes");
    return true;
  }
  if (kind == "directory") {
    std::filesystem::create_directory(path, ec);
    writeFile(path + "/inside", "kept");
    return !ec;
  }
#ifndef _WIN32
  if (kind == "symlink") {
    writeFile(dir.file("target"), "somebody's file");
    return ::symlink("target", path.c_str()) == 0;
  }
  if (kind == "fifo") return ::mkfifo(path.c_str(), 0600) == 0;
#endif
  (void)dir;
  return false;
}

TEST(PlatformEnv, ALockNameHoldingAnythingElseIsRefusedAndLeftAsItIs) {
  // The lock's file is removed at the end of a run: anything but the empty file a run leaves is
  // somebody else's. A FIFO is not opened for good (that would wait for a writer). The Env
  // refuses it; the run then says what it found.
  struct Case {
    const char* kind;
    const char* reason;
    const char* witness;  // a file whose contents show that nothing was changed
    const char* contents;
  };
  for (const Case& c :
       {Case{"file", "is not a file this tool wrote", "statics-clean.lock", "somebody's notes"},
        Case{"directory", "is a directory, not a file this tool wrote", "statics-clean.lock/inside",
             "kept"},
        Case{"symlink", "is a symbolic link, not a file this tool wrote", "target",
             "somebody's file"},
        Case{"fifo", "is a device or a pipe, not a file this tool wrote", "", ""}}) {
    SCOPED_TRACE(c.kind);
    TempDir dir;
    const std::string path = dir.file("statics-clean.lock");
    if (!putForeign(dir, path, c.kind)) continue;
    const std::vector<std::string> before = dir.names();
    std::unique_ptr<FileLock> lock;
    Status s = Env::Default()->lockFile(path, mayTakeOverLockFile, &lock);
    EXPECT_EQ(s.code(), Status::kForeign);
    EXPECT_EQ(s.file(), path);
    EXPECT_EQ(lock, nullptr);
    // What the run then says of it, looked at as it stands.
    std::unique_ptr<FileLock> runLock;
    EXPECT_EQ(failureLine(takeRunLock(Env::Default(), FileNames(dir.path()), &runLock),
                          FileNames(dir.path())),
              foreignRefusal(path, c.reason));
    EXPECT_EQ(runLock, nullptr);
    EXPECT_EQ(dir.names(), before);
    if (c.witness[0] != '\0') {
      EXPECT_EQ(readFile(dir.file(c.witness)), c.contents);
    }
  }
}

TEST(PlatformEnv, FileInfoTellsKindAndAnIdentityThatARenameKeeps) {
  TempDir dir;
  Env* env = Env::Default();
  writeFile(dir.file("a"), "12345");
  writeFile(dir.file("b"), "12345");
  FileInfo a, b, renamed;
  ASSERT_TRUE(env->fileInfo(dir.file("a"), &a).ok());
  ASSERT_TRUE(env->fileInfo(dir.file("b"), &b).ok());
  EXPECT_EQ(a.kind, FileKind::kRegular);
  EXPECT_EQ(a.size, 5u);
  EXPECT_FALSE(a.readOnly);
  EXPECT_FALSE(a.inUse);
  EXPECT_FALSE(sameIdentity(a, b));  // a copy is another file
  ASSERT_TRUE(env->renameReplacing(dir.file("a"), dir.file("b")).ok());
  ASSERT_TRUE(env->fileInfo(dir.file("b"), &renamed).ok());
  EXPECT_TRUE(sameIdentity(a, renamed));
  EXPECT_EQ(env->fileInfo(dir.file("a"), &a).code(), Status::kNotFound);

  for (const char* kind : {"directory", "symlink", "fifo"}) {
    SCOPED_TRACE(kind);
    const std::string path = dir.file(std::string("x-") + kind);
    if (!putForeign(dir, path, kind)) continue;
    FileInfo info;
    ASSERT_TRUE(env->fileInfo(path, &info).ok());
    const FileKind expected = std::string(kind) == "directory" ? FileKind::kDirectory
                              : std::string(kind) == "symlink" ? FileKind::kSymlink
                                                               : FileKind::kOther;
    EXPECT_EQ(info.kind, expected);
  }
}

#ifdef _WIN32
TEST(PlatformEnv, TheIdentityIsThe128BitFileIdWhereTheFileSystemGivesOne) {
  // ReFS's 64-bit file index need not be unique; its 128-bit ID is. Where the 128-bit ID is the
  // 64-bit index zero-extended (NTFS), the identity reads as version 1.1.0 recorded it.
  TempDir dir;
  writeFile(dir.file("a"), "12345");
  FileInfo info;
  ASSERT_TRUE(Env::Default()->fileInfo(dir.file("a"), &info).ok());
  HANDLE h = CreateFileW(win32Path(dir.file("a")).c_str(), FILE_READ_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  BY_HANDLE_FILE_INFORMATION bi;
  ASSERT_TRUE(GetFileInformationByHandle(h, &bi));
  const uint64_t index = (uint64_t{bi.nFileIndexHigh} << 32) | bi.nFileIndexLow;
  FILE_ID_INFO id;
  const bool has128 = GetFileInformationByHandleEx(h, FileIdInfo, &id, sizeof id);
  CloseHandle(h);
  EXPECT_EQ(info.volume, bi.dwVolumeSerialNumber);
  if (has128) {
    uint64_t low = 0, high = 0;
    std::memcpy(&low, id.FileId.Identifier, 8);  // little-endian, as Windows runs
    std::memcpy(&high, id.FileId.Identifier + 8, 8);
    EXPECT_EQ(info.fileId, low);
    EXPECT_EQ(info.fileIdHigh, high);
    if (high == 0) {
      EXPECT_EQ(low, index);
    }
  } else {
    EXPECT_EQ(info.fileIdHigh, 0u);
    EXPECT_EQ(info.fileId, index);
  }
}

TEST(PlatformEnv, FileInfoTellsOfTheReadOnlyAttributeAndOfAFileHeldByAnotherProgram) {
  TempDir dir;
  Env* env = Env::Default();
  writeFile(dir.file("ro"), "x");
  ASSERT_TRUE(SetFileAttributesW(win32Path(dir.file("ro")).c_str(), FILE_ATTRIBUTE_READONLY));
  FileInfo info;
  ASSERT_TRUE(env->fileInfo(dir.file("ro"), &info).ok());
  EXPECT_TRUE(info.readOnly);
  EXPECT_FALSE(info.inUse);
  SetFileAttributesW(win32Path(dir.file("ro")).c_str(), FILE_ATTRIBUTE_NORMAL);

  // A viewer that opened the file sharing reading only: it can be neither renamed nor removed.
  writeFile(dir.file("held"), "x");
  HANDLE viewer = CreateFileW(win32Path(dir.file("held")).c_str(), GENERIC_READ, FILE_SHARE_READ,
                              nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(viewer, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(env->fileInfo(dir.file("held"), &info).ok());
  EXPECT_TRUE(info.inUse);
  EXPECT_EQ(info.kind, FileKind::kRegular);
  // Its removal fails for that cause, in Windows' words as the Env words them.
  Status s = env->removeFile(dir.file("held"));
  EXPECT_EQ(s.cause(), Status::Cause::kHeldByAnotherProgram) << diagnosticLine(s);
  EXPECT_EQ(s.reason(), "File is in use by another program");
  CloseHandle(viewer);
  ASSERT_TRUE(env->fileInfo(dir.file("held"), &info).ok());
  EXPECT_FALSE(info.inUse);
  // One that shares delete access does not stop a rename.
  viewer = CreateFileW(win32Path(dir.file("held")).c_str(), GENERIC_READ,
                       FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(viewer, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(env->fileInfo(dir.file("held"), &info).ok());
  EXPECT_FALSE(info.inUse);
  CloseHandle(viewer);
}

TEST(PlatformEnv, AFileRemovedWhileAnotherProgramHoldsItSharingDeleteFreesItsNameAtOnce) {
  // A viewer or a sync client that lets others delete the file it has open: the file goes once
  // it lets go, and its name is free at once.
  TempDir dir;
  Env* env = Env::Default();
  writeFile(dir.file("statics0_n.bak"), "earlier data");
  HANDLE viewer = CreateFileW(win32Path(dir.file("statics0_n.bak")).c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(viewer, INVALID_HANDLE_VALUE);
  Status s = env->removeFile(dir.file("statics0_n.bak"));
  EXPECT_TRUE(s.ok()) << diagnosticLine(s);
  EXPECT_FALSE(env->fileExists(dir.file("statics0_n.bak")));
  std::unique_ptr<WritableFile> file;
  s = env->createWritable(dir.file("statics0_n.bak"), &file);
  EXPECT_TRUE(s.ok()) << diagnosticLine(s);
  file.reset();
  // The viewer reads on what it had.
  char buf[32];
  DWORD got = 0;
  ASSERT_TRUE(ReadFile(viewer, buf, sizeof buf, &got, nullptr));
  EXPECT_EQ(std::string(buf, got), "earlier data");
  CloseHandle(viewer);
  EXPECT_EQ(dir.names(), std::vector<std::string>{"statics0_n.bak"});
  EXPECT_EQ(readFile(dir.file("statics0_n.bak")), "");
}

TEST(PlatformEnv, AFileMappedIntoMemoryIsHeldWhereItCannotBeRemovedOrReplaced) {
  // A viewer that maps a view of the file and closes it: no handle is open on the file, and
  // Windows refuses its removal, and a rename over it, with access denied (which a folder the user
  // may not write gives too) or ERROR_USER_MAPPED_FILE. It can be renamed itself.
  TempDir dir;
  Env* env = Env::Default();
  writeFile(dir.file("staidx0_n.mul"), "earlier index");
  writeFile(dir.file("staidx0_n.mul.tmp"), "new index");
  HANDLE file = CreateFileW(win32Path(dir.file("staidx0_n.mul")).c_str(), GENERIC_READ,
                            FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  ASSERT_NE(mapping, nullptr);
  const void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
  ASSERT_NE(view, nullptr);
  CloseHandle(mapping);
  CloseHandle(file);

  Status s = env->renameReplacing(dir.file("staidx0_n.mul.tmp"), dir.file("staidx0_n.mul"));
  EXPECT_EQ(s.cause(), Status::Cause::kHeldByAnotherProgram) << diagnosticLine(s);
  EXPECT_EQ(s.file(), dir.file("staidx0_n.mul"));
  EXPECT_EQ(s.reason(), "File is in use by another program");
  s = env->removeFile(dir.file("staidx0_n.mul"));
  EXPECT_EQ(s.cause(), Status::Cause::kHeldByAnotherProgram) << diagnosticLine(s);
  EXPECT_EQ(s.file(), dir.file("staidx0_n.mul"));
  // Nothing was moved: the file is under its name, and no other name is left of the attempt.
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"staidx0_n.mul", "staidx0_n.mul.tmp"}));
  UnmapViewOfFile(view);
  s = env->renameReplacing(dir.file("staidx0_n.mul.tmp"), dir.file("staidx0_n.mul"));
  EXPECT_TRUE(s.ok()) << diagnosticLine(s);
  EXPECT_EQ(readFile(dir.file("staidx0_n.mul")), "new index");
}

TEST(PlatformEnv, AFileOpenForWritingElsewhereIsReadOnlyWhereWritersAreAllowed) {
  TempDir dir;
  writeFile(dir.file("todelete.txt"), "1\n");
  HANDLE editor = CreateFileW(win32Path(dir.file("todelete.txt")).c_str(), GENERIC_WRITE,
                              FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(editor, INVALID_HANDLE_VALUE);
  std::unique_ptr<ReadableFile> file;
  Status s = Env::Default()->openReadable(dir.file("todelete.txt"), Writers::kAllowed, &file);
  EXPECT_TRUE(s.ok()) << diagnosticLine(s);
  file.reset();
  s = Env::Default()->openReadable(dir.file("todelete.txt"), Writers::kExcluded, &file);
  EXPECT_EQ(s.cause(), Status::Cause::kHeldByAnotherProgram) << diagnosticLine(s);
  CloseHandle(editor);
}

// path, a full one, in the extended form, for the calls of this test (the C library's take no
// path so long).
std::wstring extended(const std::string& path) {
  std::wstring w = win32Path(path);
  for (wchar_t& c : w) {
    if (c == L'/') c = L'\\';
  }
  return L"\\\\?\\" + w;
}

TEST(PlatformEnv, APathPast260CharactersWorksForEveryOperation) {
  // Windows takes such a path only in its extended form, whatever its settings: the Env passes it
  // so (win32FormOf). Wine takes it either way, and shows only that the form works.
  TempDir dir;
  std::vector<std::string> folders;
  std::string folder = dir.path();
  while (folder.size() < 300) {
    folder += "/" + std::string(40, 'f');
    ASSERT_TRUE(CreateDirectoryW(extended(folder).c_str(), nullptr));
    folders.push_back(folder);
  }
  Env* env = Env::Default();
  const std::string path = folder + "/statics0_n.mul.tmp";
  std::unique_ptr<WritableFile> out;
  ASSERT_TRUE(env->createWritable(path, &out).ok());
  ASSERT_TRUE(out->append("new data", 8).ok());
  ASSERT_TRUE(out->sync().ok());
  ASSERT_TRUE(out->close().ok());
  ASSERT_TRUE(env->renameReplacing(path, folder + "/statics0_n.mul").ok());
  FileInfo info;
  ASSERT_TRUE(env->fileInfo(folder + "/statics0_n.mul", &info).ok());
  EXPECT_EQ(info.size, 8u);
  ASSERT_TRUE(env->linkedFileInfo(folder + "/statics0_n.mul", &info).ok());
  std::unique_ptr<ReadableFile> in;
  ASSERT_TRUE(env->openReadable(folder + "/statics0_n.mul", &in).ok());
  in.reset();
  std::unique_ptr<FileLock> lock;
  ASSERT_TRUE(env->lockFile(folder + "/statics-clean.lock", mayTakeOverLockFile, &lock).ok());
  ASSERT_TRUE(env->unlockFile(std::move(lock)).ok());
  ASSERT_TRUE(env->removeFile(folder + "/statics0_n.mul").ok());
  // Nothing is left in the folder, which can be removed, and the ones above it.
  for (auto f = folders.rbegin(); f != folders.rend(); ++f) {
    EXPECT_TRUE(RemoveDirectoryW(extended(*f).c_str())) << *f;
  }
}

TEST(WindowsRules, AWindowsErrorGivesTheCauseAndTheWordsOfItsFailure) {
  struct Case {
    DWORD error;
    Status::Code code;
    Status::Cause cause;
    const char* words;
  };
  const Case cases[] = {
      {ERROR_FILE_NOT_FOUND, Status::kNotFound, Status::Cause::kNone, "No such file or directory"},
      {ERROR_ACCESS_DENIED, Status::kIoError, Status::Cause::kNoPermission, "Permission denied"},
      {ERROR_SHARING_VIOLATION, Status::kIoError, Status::Cause::kHeldByAnotherProgram,
       "File is in use by another program"},
      // A view of the file mapped into memory by another program: a hold, not a permission.
      {ERROR_USER_MAPPED_FILE, Status::kIoError, Status::Cause::kHeldByAnotherProgram,
       "File is in use by another program"},
      {ERROR_FILENAME_EXCED_RANGE, Status::kIoError, Status::Cause::kNone, "File name too long"},
      {ERROR_DISK_FULL, Status::kIoError, Status::Cause::kNoSpace, "No space left on device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    const Status s = windowsError("staidx0_n.mul", c.error);
    EXPECT_EQ(s.code(), c.code);
    EXPECT_EQ(s.cause(), c.cause);
    EXPECT_EQ(s.reason(), c.words);
    EXPECT_EQ(s.file(), "staidx0_n.mul");
  }
}

TEST(WindowsRules, OnlyAReparsePointThatStandsForAnotherFileIsALink) {
  struct Case {
    DWORD tag;
    ReparseKind kind;
  };
  const Case cases[] = {
      {IO_REPARSE_TAG_SYMLINK, ReparseKind::kLink},
      {IO_REPARSE_TAG_MOUNT_POINT, ReparseKind::kLink},  // a junction
      {0xA000001D, ReparseKind::kLink},                  // a link made by WSL
      // A sync client's placeholder, in each of the forms the cloud files API gives it.
      {IO_REPARSE_TAG_CLOUD, ReparseKind::kTheFileItself},
      {IO_REPARSE_TAG_CLOUD_1, ReparseKind::kTheFileItself},
      {IO_REPARSE_TAG_CLOUD_6, ReparseKind::kTheFileItself},
      {IO_REPARSE_TAG_CLOUD_F, ReparseKind::kTheFileItself},
      {IO_REPARSE_TAG_DEDUP, ReparseKind::kTheFileItself},
      {0x80000017, ReparseKind::kTheFileItself},  // a file the system compresses (WOF)
      {IO_REPARSE_TAG_APPEXECLINK, ReparseKind::kTheFileItself},
      {0x80000023, ReparseKind::kNotAFile},  // a socket
      {0x80000024, ReparseKind::kNotAFile},  // a pipe made by WSL
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    EXPECT_EQ(reparseKindOf(c.tag), c.kind);
  }
}

TEST(WindowsRules, APathOf260CharactersOrMoreTakesItsExtendedForm) {
  const std::wstring name(40, L'n');
  std::wstring longPath = L"C:\\maps";
  while (longPath.size() < 300) longPath += L"\\" + name;
  std::wstring share = L"\\\\server\\maps";
  while (share.size() < 300) share += L"\\" + name;
  struct Case {
    std::wstring full;
    std::wstring form;
  };
  const std::wstring shortPath = L"C:\\maps\\statics0_n.mul";
  const std::wstring limit = L"C:\\" + std::wstring(MAX_PATH - 4, L'x');  // MAX_PATH - 1 long
  const Case cases[] = {
      {shortPath, shortPath},
      {limit, limit},
      {limit + L"y", L"\\\\?\\" + limit + L"y"},
      {longPath, L"\\\\?\\" + longPath},
      {share, L"\\\\?\\UNC\\" + share.substr(2)},
      {L"\\\\?\\" + longPath, L"\\\\?\\" + longPath},
      {L"\\\\.\\" + longPath.substr(3), L"\\\\.\\" + longPath.substr(3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.full.size()) + " characters");
    wchar_t out[1024];
    ASSERT_TRUE(win32FormOf(c.full.c_str(), out, 1024));
    EXPECT_TRUE(std::wstring(out) == c.form);
  }
  // One that does not fit is refused, not cut short.
  wchar_t small[300];
  EXPECT_FALSE(win32FormOf(longPath.c_str(), small, 300));
  EXPECT_TRUE(win32FormOf(shortPath.c_str(), small, 300));
}
#endif

#ifndef _WIN32
// Sets a resource limit of the process for a scope, and puts the earlier one back.
class ScopedLimit {
 public:
  ScopedLimit(int resource, rlim_t soft) : resource_(resource) {
    ::getrlimit(resource_, &before_);
    struct rlimit lower = before_;
    lower.rlim_cur = soft;
    ok_ = ::setrlimit(resource_, &lower) == 0;
  }
  ~ScopedLimit() { ::setrlimit(resource_, &before_); }
  bool ok() const { return ok_; }

 private:
  int resource_;
  struct rlimit before_;
  bool ok_;
};

TEST(PlatformEnv, AFailureCarriesTheCauseOfItsErrnoAndTheSystemsWords) {
  TempDir dir;
  Env* env = Env::Default();
  {
    // A file-size limit: the write past it fails with EFBIG (SIGXFSZ ignored, as the tool's
    // caller may have it).
    auto* const before = std::signal(SIGXFSZ, SIG_IGN);
    ScopedLimit limit(RLIMIT_FSIZE, 4);
    ASSERT_TRUE(limit.ok());
    std::unique_ptr<WritableFile> file;
    ASSERT_TRUE(env->createWritable(dir.file("big"), &file).ok());
    Status s = file->append("0123456789", 10);
    EXPECT_EQ(s.code(), Status::kIoError);
    EXPECT_EQ(s.cause(), Status::Cause::kFileTooLarge) << diagnosticLine(s);
    EXPECT_EQ(s.reason(), std::strerror(EFBIG));
    std::signal(SIGXFSZ, before);
  }
  {
    // No descriptor left for the process: EMFILE. (The folder's sync opens the folder and makes
    // no file object first, whose construction the sanitizers' checks would want a descriptor
    // for.)
    ScopedLimit limit(RLIMIT_NOFILE, 0);
    ASSERT_TRUE(limit.ok());
    Status s = env->syncFolder(dir.path());
    EXPECT_EQ(s.cause(), Status::Cause::kTooManyOpenFiles) << diagnosticLine(s);
    EXPECT_EQ(s.reason(), std::strerror(EMFILE));
  }
  // A missing file has its own code, and no cause to advise on.
  std::unique_ptr<ReadableFile> file;
  Status s = env->openReadable(dir.file("missing"), &file);
  EXPECT_EQ(s.code(), Status::kNotFound);
  EXPECT_EQ(s.cause(), Status::Cause::kNone);
}
#endif

TEST(PlatformEnv, SyncsAFolderAndNamesOneThatIsMissing) {
  TempDir dir;
  Env* env = Env::Default();
  EXPECT_TRUE(env->syncFolder(dir.path()).ok());
#ifndef _WIN32
  // Where folders cannot be synced (Windows: renames are written through) nothing is opened.
  Status s = env->syncFolder(dir.file("missing"));
  EXPECT_EQ(s.code(), Status::kNotFound);
  EXPECT_EQ(s.file(), dir.file("missing"));
#endif
}

TEST(PlatformEnv, RoomReservedForAFileLeavesItsBytesAndIsGivenBackWhereUnwritten) {
  // Room for 8 MiB reserved, 10 bytes written: the file is those 10 bytes, and once synced it
  // holds no more of the disk than they need, so that an output smaller than its reservation
  // (records deleted) keeps no blocks past its end.
  TempDir dir;
  std::unique_ptr<WritableFile> file;
  ASSERT_TRUE(Env::Default()->createWritable(dir.file("f"), &file).ok());
  ASSERT_TRUE(file->reserve(8 << 20).ok());
  ASSERT_TRUE(file->append("0123456789", 10).ok());
  ASSERT_TRUE(file->sync().ok());
  ASSERT_TRUE(file->close().ok());
  EXPECT_EQ(readFile(dir.file("f")), "0123456789");
#ifndef _WIN32
  struct stat st;
  ASSERT_EQ(::stat(dir.file("f").c_str(), &st), 0);
  EXPECT_LE(st.st_blocks * 512, 64 * 1024);
#endif
}

#ifndef _WIN32
TEST(PlatformEnv, AFileOpenForReadingCanBeReplacedMeanwhileAndReadsOnAsItWas) {
  // As an editor saves the list: a new file renamed over the one the tool is reading. (Windows
  // refuses to replace a file that is open, whatever it shares: the editor must try again once
  // the tool has read the list.)
  TempDir dir;
  writeFile(dir.file("todelete.txt"), "1\n2\n");
  writeFile(dir.file("todelete.txt.new"), "3\n");
  std::unique_ptr<ReadableFile> file;
  ASSERT_TRUE(Env::Default()->openReadable(dir.file("todelete.txt"), &file).ok());
  std::error_code ec;
  std::filesystem::rename(dir.file("todelete.txt.new"), dir.file("todelete.txt"), ec);
  EXPECT_FALSE(ec) << ec.message();
  char buf[16];
  size_t got = 0;
  ASSERT_TRUE(file->read(buf, sizeof buf, &got).ok());
  EXPECT_EQ(std::string(buf, got), "1\n2\n");
  file.reset();
  EXPECT_EQ(readFile(dir.file("todelete.txt")), "3\n");
}
#endif

#ifdef _WIN32
TEST(PlatformEnv, AFileThatAnotherProgramIsRenamingStillOpens) {
  // A rename holds the file open with delete access for a moment; a reader that shares no delete
  // access is refused during that moment, and a run would fail for it.
  TempDir dir;
  writeFile(dir.file("todelete.txt"), "1\n");
  HANDLE renamer = CreateFileW(win32Path(dir.file("todelete.txt")).c_str(), DELETE | SYNCHRONIZE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(renamer, INVALID_HANDLE_VALUE);
  std::unique_ptr<ReadableFile> file;
  Status s = Env::Default()->openReadable(dir.file("todelete.txt"), &file);
  EXPECT_TRUE(s.ok()) << diagnosticLine(s);
  CloseHandle(renamer);
}
#endif

#ifndef _WIN32
TEST(PlatformEnv, APipeNoOneEmptiesCannotBeWrittenAtOnceAndAnEmptiedOneCan) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  std::FILE* stream = ::fdopen(ends[1], "w");
  ASSERT_NE(stream, nullptr);
  Env* env = Env::Default();
  EXPECT_TRUE(env->canWriteAtOnce(stream));
  // Filled up, as by a reader that stopped reading.
  ::fcntl(ends[1], F_SETFL, ::fcntl(ends[1], F_GETFL) | O_NONBLOCK);
  const std::string block(4096, 'x');
  while (::write(ends[1], block.data(), block.size()) > 0) {
  }
  ASSERT_EQ(errno, EAGAIN);
  EXPECT_FALSE(env->canWriteAtOnce(stream));
  ::fcntl(ends[0], F_SETFL, ::fcntl(ends[0], F_GETFL) | O_NONBLOCK);
  char buf[4096];
  while (::read(ends[0], buf, sizeof buf) > 0) {
  }
  EXPECT_TRUE(env->canWriteAtOnce(stream));
  // A pipe whose reader has gone fails a write at once: that does not wait either.
  ::close(ends[0]);
  EXPECT_TRUE(env->canWriteAtOnce(stream));
  std::fclose(stream);
}
#endif

TEST(RetryWhileInterrupted, MakesTheCallAgainOnlyWhileASignalCutsItShort) {
  // A call that fails with EINTR a number of times, then gives its last result.
  struct Case {
    int interruptions;
    long result;
    int error;  // errno with a failure for a result
  };
  const Case cases[] = {
      {0, 0, 0},        // done at once
      {0, -1, EIO},     // a failure of its own is not made again
      {1, 7, 0},        // a count of bytes, after one signal
      {3, 0, 0},        // three signals in a row
      {2, -1, ENOSPC},  // a failure after signals is the call's
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.interruptions) + " interruptions, then " +
                 std::to_string(c.result));
    int calls = 0;
    const long r = retryWhileInterrupted([&]() -> long {
      if (calls++ < c.interruptions) {
        errno = EINTR;
        return -1;
      }
      if (c.result < 0) errno = c.error;
      return c.result;
    });
    const int error = errno;
    EXPECT_EQ(r, c.result);
    EXPECT_EQ(calls, c.interruptions + 1);
    if (c.result < 0) {
      EXPECT_EQ(error, c.error);
    }
  }
}

}  // namespace
}  // namespace statics_clean
