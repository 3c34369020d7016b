// The Env of Windows: the Win32 file API, with paths converted from UTF-8.
//
// What differs from POSIX, and is handled here so that the rest of the tool does not know:
//  - files are opened with CreateFileW, which never translates line ends (binary mode);
//  - positions and sizes are 64-bit (SetFilePointerEx, GetFileSizeEx);
//  - a rename onto an existing file must ask to replace it (MoveFileExW), and asks to be written
//    through to the disk before it returns, since a folder cannot be synced as on POSIX;
//  - the run lock is a file opened with no sharing that the system deletes when it is closed;
//  - a path of 260 characters or more is passed in its extended form ("\\?\"), which Windows
//    takes up to 32767 characters whatever its settings (win32FormOf);
//  - a file's identity is its volume serial number and file ID (128 bits where the file system
//    has them), and a name is looked at without following a reparse point; only a reparse point
//    that stands for another file (a symbolic link, a junction) is a link (reparseKindOf);
//  - the read-only attribute, and a file held open by another program without sharing delete
//    access, stop a rename over the file or its removal: fileInfo tells of both; a rename or
//    removal that another program stops, by a handle or by a view of the file mapped into
//    memory, names the file held (unlinkFailure, deleteFailure);
//  - a file removed while another program holds it, sharing delete access, would keep its name
//    until that program let go: it is removed with POSIX semantics, or first renamed to a name
//    of its own (removeFile);
//  - "is a terminal" means a console, not any character device (NUL is one too);
//  - text for a console is written as UTF-16 characters, which it shows in any script, where
//    bytes would be read in the console's code page;
//  - the errors the tool's messages name are worded as on POSIX, so that the same failure reads
//    the same on both platforms; their causes are mapped from the Windows error, once
//    (causeOf).

#include "util/env_windows.h"

#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "util/env.h"

namespace statics_clean {
namespace {

// The longest path the Win32 file API takes, in its extended form, with its null.
constexpr int kMaxPathChars = 32768;

// A path in UTF-16, in the form the Win32 file API takes however long it is (win32FormOf),
// converted into a buffer of its own rather than onto the heap, so that renaming and removing
// allocate nothing: the commit of an output pair must not stop half way for want of memory.
class WidePath {
 public:
  explicit WidePath(const std::string& path) {
    wchar_t given[kMaxPathChars];
    wchar_t full[kMaxPathChars];
    ok_ = MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, given, kMaxPathChars) > 0;
    // The full path, as the system makes it of a relative one; the system's limits are those of
    // the full path, not of the path as given.
    const DWORD n = ok_ ? GetFullPathNameW(given, kMaxPathChars, full, nullptr) : 0;
    if (ok_ && n > 0 && n < static_cast<DWORD>(kMaxPathChars)) {
      ok_ = win32FormOf(full, buf_, kMaxPathChars);
    } else if (ok_) {
      // No full path could be made of it (an empty path, say): as it is, for the call to fail
      // as the system has it fail.
      std::wcscpy(buf_, given);
    }
    if (!ok_) buf_[0] = L'\0';
  }
  bool ok() const { return ok_; }
  const wchar_t* c_str() const { return buf_; }

 private:
  wchar_t buf_[kMaxPathChars];
  bool ok_;
};

Status tooLong(const std::string& path) { return windowsError(path, ERROR_FILENAME_EXCED_RANGE); }

// Text in UTF-16 as UTF-8, as the tool's paths are.
std::string utf8(const std::wstring& text) {
  const int size = static_cast<int>(text.size());
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(bytes > 0 ? bytes : 0), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), size, &out[0], bytes, nullptr, nullptr);
  return out;
}

bool isDirectory(const std::string& path) {
  DWORD attributes = GetFileAttributesW(WidePath(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The one place where a Windows error becomes a cause: the rest of the tool looks at the cause,
// and only shows the words below.
Status::Cause causeOf(DWORD error) {
  switch (error) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return Status::Cause::kNoSpace;
    case ERROR_FILE_TOO_LARGE: return Status::Cause::kFileTooLarge;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT: return Status::Cause::kNoPermission;
    case ERROR_TOO_MANY_OPEN_FILES: return Status::Cause::kTooManyOpenFiles;
    case ERROR_CRC:
    case ERROR_IO_DEVICE: return Status::Cause::kDeviceError;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE: return Status::Cause::kHeldByAnotherProgram;
    default: return Status::Cause::kNone;
  }
}

// The words for a Windows error: as on POSIX where the tool's messages name it, else the system's.
std::string wordsFor(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return "No such file or directory";
    case ERROR_ACCESS_DENIED: return "Permission denied";
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return "File exists";
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return "No space left on device";
    case ERROR_FILE_TOO_LARGE: return "File too large";
    case ERROR_WRITE_PROTECT: return "Read-only file system";
    case ERROR_TOO_MANY_OPEN_FILES: return "Too many open files";
    case ERROR_CRC:
    case ERROR_IO_DEVICE: return "Input/output error";
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return "Cannot allocate memory";
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE: return "File is in use by another program";
    case ERROR_FILENAME_EXCED_RANGE: return "File name too long";
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA: return "Broken pipe";
    default: break;
  }
  char text[512];
  DWORD n =
      FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
                     MAKELANGID(LANG_ENGLISH, SUBLANG_DEFAULT), text, sizeof text, nullptr);
  while (n > 0 && (text[n - 1] == '\n' || text[n - 1] == '\r' || text[n - 1] == '.')) --n;
  if (n == 0) return "Windows error " + std::to_string(error);
  return std::string(text, n);
}

// The failure of an operation on the file path.
Status errorStatus(const std::string& path, DWORD error) {
  // Access to a folder, denied because it is a folder, is no want of permission.
  if (error == ERROR_ACCESS_DENIED && isDirectory(path)) {
    return Status(Status::kIoError, path, "Is a directory");
  }
  return windowsError(path, error);
}

Status lastError(const std::string& path) { return errorStatus(path, GetLastError()); }

Status heldStatus(const std::string& path) { return windowsError(path, ERROR_SHARING_VIOLATION); }

// Whether another program has the file open, however it shares it: an open that shares nothing
// fails with a sharing violation while any other handle on the file is open.
bool openElsewhere(const WidePath& path) {
  HANDLE h = CreateFileW(path.c_str(), DELETE, 0, nullptr, OPEN_EXISTING,
                         FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    CloseHandle(h);
    return false;
  }
  return GetLastError() == ERROR_SHARING_VIOLATION;
}

// Whether the user may remove the file, which is neither read-only nor a folder: an open of it
// for deleting, sharing everything, is granted. Where a removal or replacement of such a file is
// denied all the same, another program uses it: it has mapped a view of it into memory, say,
// which holds no handle on the file and which no sharing mode shows.
bool mayRemove(const WidePath& path) {
  HANDLE h = CreateFileW(path.c_str(), DELETE | FILE_READ_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION bi;
  const bool removable =
      GetFileInformationByHandle(h, &bi) &&
      !(bi.dwFileAttributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY));
  CloseHandle(h);
  return removable;
}

// The failure of a rename or removal: one that another program caused names the file it holds.
// Windows gives a sharing violation where the holder does not share delete access with the file
// that is moved or removed, but access denied for a file that a rename would replace while any
// program has it open or has mapped a view of it (ERROR_USER_MAPPED_FILE, under Wine access
// denied); access denied is also what a folder the user may not write gives, which the look at
// the files tells apart.
Status unlinkFailure(DWORD error, const std::string& path, const WidePath& wide,
                     const std::string* other = nullptr, const WidePath* otherWide = nullptr) {
  if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
      error == ERROR_ACCESS_DENIED || error == ERROR_USER_MAPPED_FILE) {
    if (openElsewhere(wide)) return heldStatus(path);
    if (other != nullptr && openElsewhere(*otherWide)) return heldStatus(*other);
    if (error != ERROR_SHARING_VIOLATION && other != nullptr && mayRemove(*otherWide)) {
      return heldStatus(*other);
    }
  }
  return errorStatus(other != nullptr ? *other : path, error);
}

// FILE_DISPOSITION_INFO_EX and its class, which Windows 10 (version 1607) added, and which older
// headers lack.
constexpr FILE_INFO_BY_HANDLE_CLASS kFileDispositionInfoEx =
    static_cast<FILE_INFO_BY_HANDLE_CLASS>(21);
struct DispositionEx {
  DWORD flags;
};
constexpr DWORD kDispositionDelete = 0x1;
constexpr DWORD kDispositionPosixSemantics = 0x2;

// The errors of a system or file system that has no POSIX semantics for a removal: Windows before
// 10 (version 1607), FAT and exFAT, most network shares, Wine.
bool noPosixSemantics(DWORD error) {
  return error == ERROR_INVALID_PARAMETER || error == ERROR_NOT_SUPPORTED ||
         error == ERROR_INVALID_FUNCTION;
}

// The failure of a removal of the file h is open on, with DELETE access granted: one that is
// denied all the same is a read-only file's, or one that another program uses without a handle
// (a view of it mapped into memory, ERROR_USER_MAPPED_FILE); the latter is held.
Status deleteFailure(DWORD error, HANDLE h, const std::string& path) {
  if (error == ERROR_ACCESS_DENIED) {
    BY_HANDLE_FILE_INFORMATION bi;
    if (GetFileInformationByHandle(h, &bi) && !(bi.dwFileAttributes & FILE_ATTRIBUTE_READONLY)) {
      return heldStatus(path);
    }
  }
  return errorStatus(path, error);
}

// A rename of an open file, by its handle, to a full path, in a buffer of its own.
class RenameTo {
 public:
  // Renames the file h is open on to full, which must not exist; false where it fails.
  bool rename(HANDLE h, const wchar_t* full) {
    FILE_RENAME_INFO* info = reinterpret_cast<FILE_RENAME_INFO*>(buf_);
    const size_t capacity = (sizeof buf_ - offsetof(FILE_RENAME_INFO, FileName)) / sizeof(wchar_t);
    std::memset(buf_, 0, offsetof(FILE_RENAME_INFO, FileName));
    info->ReplaceIfExists = FALSE;
    info->RootDirectory = nullptr;
    if (!win32FormOf(full, info->FileName, capacity)) return false;
    info->FileNameLength = static_cast<DWORD>(std::wcslen(info->FileName) * sizeof(wchar_t));
    return SetFileInformationByHandle(h, FileRenameInfo, info, sizeof buf_) != 0;
  }

 private:
  alignas(FILE_RENAME_INFO) char buf_[sizeof(FILE_RENAME_INFO) + kMaxPathChars * sizeof(wchar_t)];
};

// Removes the file h is open on, with DELETE access. A file removed while another handle on it
// is open keeps its name until that handle is closed: another program's, sharing delete access
// (a viewer, a sync client), would leave the name to a file that no journal names, which the next
// run would refuse, and in whose way the same name could not be created again. So the file is
// removed with POSIX semantics, which free the name at once, where the file system has them
// (NTFS on Windows 10); else (FAT, exFAT, network shares, older Windows, Wine) it is first renamed
// in its folder to a name of its own, "statics0_n.bak.deleted-1A2B3C4D", under which it waits for
// the last handle to go, and put back where the removal then fails.
Status removeOpenFile(HANDLE h, const WidePath& wide, const std::string& path) {
  DispositionEx posix{kDispositionDelete | kDispositionPosixSemantics};
  if (SetFileInformationByHandle(h, kFileDispositionInfoEx, &posix, sizeof posix)) {
    return Status::OK();
  }
  DWORD error = GetLastError();
  if (!noPosixSemantics(error)) return deleteFailure(error, h, path);
  // Renamed by the handle, so that the removal to come is the renamed file's; the new name is
  // given in full, as a name alone is taken in the current folder.
  static DWORD count = 0;
  const DWORD seed = GetCurrentProcessId() * 2654435761u ^ static_cast<DWORD>(GetTickCount64());
  wchar_t full[kMaxPathChars];
  RenameTo aside;
  bool renamed = false;
  for (int attempt = 0; attempt < 16 && !renamed; ++attempt) {
    renamed = std::swprintf(full, kMaxPathChars, L"%ls.deleted-%08lX", wide.c_str(),
                            static_cast<unsigned long>(seed + ++count)) > 0 &&
              aside.rename(h, full);
  }
  // Where no name of its own could be had, the file is removed under its own name, which then
  // waits with it.
  FILE_DISPOSITION_INFO disposition{TRUE};
  if (SetFileInformationByHandle(h, FileDispositionInfo, &disposition, sizeof disposition)) {
    return Status::OK();
  }
  error = GetLastError();
  if (renamed) aside.rename(h, wide.c_str());
  return deleteFailure(error, h, path);
}

// What a reparse point that h is open on makes of its file: a link, no file, or the file itself.
Status reparseKind(HANDLE h, const std::string& path, ReparseKind* kind) {
  FILE_ATTRIBUTE_TAG_INFO tag;
  if (!GetFileInformationByHandleEx(h, FileAttributeTagInfo, &tag, sizeof tag)) {
    return lastError(path);
  }
  *kind = reparseKindOf(tag.ReparseTag);
  return Status::OK();
}

// What an open handle is: its kind, identity, size and read-only attribute.
Status describeHandle(HANDLE h, const std::string& path, FileInfo* info) {
  BY_HANDLE_FILE_INFORMATION bi;
  if (!GetFileInformationByHandle(h, &bi)) return lastError(path);
  ReparseKind reparse = ReparseKind::kTheFileItself;
  if (bi.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    Status s = reparseKind(h, path, &reparse);
    if (!s.ok()) return s;
  }
  if (reparse == ReparseKind::kLink) {
    info->kind = FileKind::kSymlink;
  } else if (reparse == ReparseKind::kNotAFile) {
    info->kind = FileKind::kOther;
  } else if (bi.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
    info->kind = FileKind::kDirectory;
  } else if (GetFileType(h) != FILE_TYPE_DISK) {
    info->kind = FileKind::kOther;
  } else {
    info->kind = FileKind::kRegular;
  }
  info->volume = bi.dwVolumeSerialNumber;
  info->fileIdHigh = 0;
  info->fileId = (uint64_t{bi.nFileIndexHigh} << 32) | bi.nFileIndexLow;
  // The 128-bit file ID, where the file system gives one: on ReFS the 64-bit index above need
  // not be unique. On NTFS it is that index, zero-extended, so that an identity recorded from
  // the 64-bit index reads the same. (The volume stays the 32-bit serial number above, for the
  // same reason.)
  FILE_ID_INFO id;
  if (GetFileInformationByHandleEx(h, FileIdInfo, &id, sizeof id)) {
    uint64_t low = 0, high = 0;
    for (int i = 7; i >= 0; --i) low = low << 8 | id.FileId.Identifier[i];
    for (int i = 15; i >= 8; --i) high = high << 8 | id.FileId.Identifier[i];
    info->fileIdHigh = high;
    info->fileId = low;
  }
  info->size = (uint64_t{bi.nFileSizeHigh} << 32) | bi.nFileSizeLow;
  info->readOnly = (bi.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
  info->inUse = false;
  return Status::OK();
}

// Reads and writes go in pieces that a DWORD can count.
constexpr size_t kMaxPiece = 1u << 30;

class WindowsReadableFile : public ReadableFile {
 public:
  explicit WindowsReadableFile(std::string path) : path_(std::move(path)) {}
  ~WindowsReadableFile() override {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  void adopt(HANDLE h) { handle_ = h; }

  Status read(char* buf, size_t n, size_t* got) override {
    size_t done = 0;
    while (done < n) {
      DWORD piece = static_cast<DWORD>(n - done < kMaxPiece ? n - done : kMaxPiece);
      DWORD r = 0;
      if (!ReadFile(handle_, buf + done, piece, &r, nullptr)) {
        *got = done;
        return lastError(path_);
      }
      if (r == 0) break;
      done += r;
    }
    *got = done;
    return Status::OK();
  }

  Status seek(uint64_t pos) override {
    LARGE_INTEGER to;
    to.QuadPart = static_cast<LONGLONG>(pos);
    if (!SetFilePointerEx(handle_, to, nullptr, FILE_BEGIN)) return lastError(path_);
    return Status::OK();
  }

  Status size(uint64_t* bytes) override {
    LARGE_INTEGER size;
    if (!GetFileSizeEx(handle_, &size)) return lastError(path_);
    *bytes = static_cast<uint64_t>(size.QuadPart);
    return Status::OK();
  }

 private:
  std::string path_;
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

class WindowsWritableFile : public WritableFile {
 public:
  explicit WindowsWritableFile(std::string path) : path_(std::move(path)) {}
  ~WindowsWritableFile() override {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  void adopt(HANDLE h) { handle_ = h; }

  Status append(const char* data, size_t n) override {
    while (n > 0) {
      DWORD piece = static_cast<DWORD>(n < kMaxPiece ? n : kMaxPiece);
      DWORD w = 0;
      if (!WriteFile(handle_, data, piece, &w, nullptr)) return lastError(path_);
      data += w;
      n -= w;
    }
    return Status::OK();
  }

  // Nothing: NTFS allocates a file's clusters as it grows without the per-page accounting that
  // the reservation spares on Linux.
  Status reserve(uint64_t) override { return Status::OK(); }

  Status sync() override {
    if (!FlushFileBuffers(handle_)) return lastError(path_);
    return Status::OK();
  }

  Status close() override {
    HANDLE h = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    if (!CloseHandle(h)) return lastError(path_);
    return Status::OK();
  }

 private:
  std::string path_;
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

// The run lock: a handle on the lock file that shares it with no one, so that any other open of
// the file fails while it is held. The system closes the handle when the process ends, however it
// ends, and FILE_FLAG_DELETE_ON_CLOSE has it delete the file then; only a power cut can leave the
// file, which the next lockFile opens and takes over.
class WindowsFileLock : public FileLock {
 public:
  ~WindowsFileLock() override {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  void adopt(HANDLE h) { handle_ = h; }

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

class WindowsEnv : public Env {
 public:
  using Env::openReadable;

  Status openReadable(const std::string& path, Writers writers,
                      std::unique_ptr<ReadableFile>* file) override {
    std::unique_ptr<WindowsReadableFile> f(new WindowsReadableFile(path));
    WidePath wide(path);
    if (!wide.ok()) return tooLong(path);
    // Others may read the file, and rename or remove it, while it is open, as on POSIX: an editor
    // that saves the list by renaming a new file over it must neither fail this run (the rename
    // holds the file open with delete access for a moment) nor be failed by it. Writing to it
    // is shared where writers says so: an open that does not share it fails while another
    // program has the file open for writing (an editor that keeps the list open, say).
    const DWORD share =
        FILE_SHARE_READ | FILE_SHARE_DELETE | (writers == Writers::kAllowed ? FILE_SHARE_WRITE : 0);
    HANDLE h = CreateFileW(wide.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                           FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE) return lastError(path);
    f->adopt(h);
    *file = std::move(f);
    return Status::OK();
  }

  Status createWritable(const std::string& path, std::unique_ptr<WritableFile>* file) override {
    std::unique_ptr<WindowsWritableFile> f(new WindowsWritableFile(path));
    WidePath wide(path);
    if (!wide.ok()) return tooLong(path);
    HANDLE h = CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return lastError(path);
    f->adopt(h);
    *file = std::move(f);
    return Status::OK();
  }

  Status renameReplacing(const std::string& from, const std::string& to) override {
    WidePath wideFrom(from);
    WidePath wideTo(to);
    if (!wideFrom.ok() || !wideTo.ok()) return tooLong(to);
    if (!MoveFileExW(wideFrom.c_str(), wideTo.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      // The file another program holds may be the one moved or the one replaced; any other
      // failure names the name that was to be taken, as on POSIX.
      return unlinkFailure(GetLastError(), from, wideFrom, &to, &wideTo);
    }
    return Status::OK();
  }

  Status removeFile(const std::string& path) override {
    WidePath wide(path);
    if (!wide.ok()) return tooLong(path);
    // Opened beside any other program that has it open sharing delete access; one that does not
    // share it makes the open fail as held. A link is removed, not the file it leads to.
    HANDLE h = CreateFileW(wide.c_str(), DELETE | FILE_READ_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) return unlinkFailure(GetLastError(), path, wide);
    Status s = removeOpenFile(h, wide, path);
    CloseHandle(h);
    return s;
  }

  Status lockFile(const std::string& path, bool (*mayTakeOver)(const FileInfo& found),
                  std::unique_ptr<FileLock>* lock) override {
    std::unique_ptr<WindowsFileLock> l(new WindowsFileLock);
    WidePath wide(path);
    if (!wide.ok()) return tooLong(path);
    // A file under the name is looked at before the handle that deletes it on close is opened,
    // and taken over only where mayTakeOver says so. (Another holder's lock file may be one that
    // it says so of; the open below tells it by its sharing violation.)
    FileInfo info;
    Status s = fileInfo(path, &info);
    if (s.ok() && !mayTakeOver(info)) return Status(Status::kForeign, path, std::string());
    if (!s.ok() && s.code() != Status::kNotFound) return s;
    HANDLE h = CreateFileW(
        wide.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, OPEN_ALWAYS,
        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      DWORD error = GetLastError();
      if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) {
        return Status(Status::kLocked, path, "locked by another process");
      }
      return errorStatus(path, error);
    }
    l->adopt(h);
    *lock = std::move(l);
    return Status::OK();
  }

  // Closing the handle deletes the file, and drops the lock in the same step.
  Status unlockFile(std::unique_ptr<FileLock> lock) override {
    lock.reset();
    return Status::OK();
  }

  Status syncFolder(const std::string&) override { return Status::OK(); }

  Status fileInfo(const std::string& path, FileInfo* info) override {
    WidePath wide(path);
    if (!wide.ok()) return tooLong(path);
    // Attributes only: such an open is not stopped by another program's sharing mode, and with
    // these flags it opens a directory, and a link rather than what it points at.
    HANDLE h = CreateFileW(
        wide.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return lastError(path);
    Status s = describeHandle(h, path, info);
    CloseHandle(h);
    if (!s.ok() || info->kind != FileKind::kRegular) return s;
    // Held by another program without sharing delete access: an open for deleting, sharing
    // everything, is refused with a sharing violation.
    h = CreateFileW(wide.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      DWORD error = GetLastError();
      info->inUse = error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
    } else {
      CloseHandle(h);
    }
    return Status::OK();
  }

  Status linkedFileInfo(const std::string& path, FileInfo* info) override {
    WidePath wide(path);
    if (!wide.ok()) return tooLong(path);
    // As fileInfo, but without FILE_FLAG_OPEN_REPARSE_POINT: the system follows a symbolic link
    // (or a junction on the way) to the file it leads to, as an open for reading does.
    HANDLE h = CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return lastError(path);
    Status s = describeHandle(h, path, info);
    CloseHandle(h);
    return s;
  }

  bool isTerminal(std::FILE* stream) override {
    HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode;
    return h != INVALID_HANDLE_VALUE && GetFileType(h) == FILE_TYPE_CHAR &&
           GetConsoleMode(h, &mode);
  }

  std::string fullPath(const std::string& folder) override {
    // The path as the user would write it, not in the extended form of a long one (WidePath).
    const std::string given = folder.empty() ? "." : folder;
    const int chars = MultiByteToWideChar(CP_UTF8, 0, given.c_str(), -1, nullptr, 0);
    if (chars <= 0) return folder;
    std::wstring wide(static_cast<size_t>(chars), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, given.c_str(), -1, &wide[0], chars);
    const DWORD n = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (n == 0) return folder;
    std::wstring full(n, L'\0');
    const DWORD got = GetFullPathNameW(wide.c_str(), n, &full[0], nullptr);
    if (got == 0 || got >= n) return folder;
    full.resize(got);
    return utf8(full);
  }

  std::string programFolder() override {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
      const DWORD n = GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size()));
      if (n == 0) return std::string();
      if (n < path.size()) {
        path.resize(n);
        break;
      }
      if (path.size() >= 65536) return std::string();
      path.resize(path.size() * 2);  // cut short: a longer buffer
    }
    const size_t slash = path.find_last_of(L"\\/");
    if (slash == std::wstring::npos) return std::string();
    // A program in "C:\" lies in "C:\": "C:" alone is the working folder of drive C.
    path.resize(slash == 0 || path[slash - 1] == L':' ? slash + 1 : slash);
    return utf8(path);
  }

  Status setWorkingFolder(const std::string& folder) override {
    WidePath wide(folder);
    if (!wide.ok()) return tooLong(folder);
    if (!SetCurrentDirectoryW(wide.c_str())) return windowsError(folder, GetLastError());
    return Status::OK();
  }

  void writeText(std::FILE* stream, const std::string& text) override {
    std::fflush(stream);
    if (isTerminal(stream)) {
      // Each LF as CR LF, as the C library's text mode writes it elsewhere.
      std::wstring wide;
      const int n =
          MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
      std::wstring chars(static_cast<size_t>(n), L'\0');
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &chars[0], n);
      for (wchar_t c : chars) {
        if (c == L'\n') wide += L'\r';
        wide += c;
      }
      HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
      DWORD written = 0;
      if (WriteConsoleW(h, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr)) return;
    }
    std::fputs(text.c_str(), stream);
    std::fflush(stream);
  }

  bool decodeAnsi(const std::string& bytes, std::u32string* chars) override {
    const int size = static_cast<int>(bytes.size());
    chars->clear();
    if (size == 0) return true;
    const int n = MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, nullptr, 0);
    if (n <= 0) return false;
    std::wstring wide(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, &wide[0], n);
    for (size_t i = 0; i < wide.size(); ++i) {  // a surrogate pair is one character
      char32_t c = static_cast<char16_t>(wide[i]);
      if (c >= 0xD800 && c <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 &&
          wide[i + 1] <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char16_t>(wide[++i]) - 0xDC00);
      }
      *chars += c;
    }
    return true;
  }

  // A write that waits once a stop was requested is cancelled by the handler of the request
  // (main.cc), which goes on cancelling until the run is over.
  bool canWriteAtOnce(std::FILE*) override { return true; }

  std::string streamError(int error) override {
    const unsigned long system = _doserrno;
    if (error == EINVAL && system != 0) return wordsFor(system);
    return std::strerror(error);
  }

  uint64_t nowMicros() override {
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    const uint64_t ticks = static_cast<uint64_t>(now.QuadPart);
    const uint64_t perSecond = static_cast<uint64_t>(frequency.QuadPart);
    return ticks / perSecond * 1000000u + ticks % perSecond * 1000000u / perSecond;
  }

  void sleepForMicroseconds(uint64_t micros) override {
    // Sleep counts in milliseconds; a part of one is a whole one, so that the wait is not shorter.
    Sleep(static_cast<DWORD>((micros + 999) / 1000));
  }
};

}  // namespace

Status windowsError(const std::string& path, unsigned long error) {
  const bool missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
  return Status(missing ? Status::kNotFound : Status::kIoError, path, wordsFor(error),
                causeOf(error));
}

ReparseKind reparseKindOf(unsigned long tag) {
  // The tags of WSL's sockets and devices, which older headers lack.
  constexpr unsigned long kAfUnix = 0x80000023, kLxFifo = 0x80000024, kLxChr = 0x80000025,
                          kLxBlk = 0x80000026;
  if (IsReparseTagNameSurrogate(tag)) return ReparseKind::kLink;
  if (tag == kAfUnix || tag == kLxFifo || tag == kLxChr || tag == kLxBlk) {
    return ReparseKind::kNotAFile;
  }
  return ReparseKind::kTheFileItself;
}

bool win32FormOf(const wchar_t* full, wchar_t* out, size_t capacity) {
  const size_t length = std::wcslen(full);
  const wchar_t* prefix = L"";
  const wchar_t* rest = full;
  if (length >= MAX_PATH && !(full[0] == L'\\' && full[1] == L'\\' &&
                              (full[2] == L'?' || full[2] == L'.') && full[3] == L'\\')) {
    const bool share = full[0] == L'\\' && full[1] == L'\\';
    prefix = share ? L"\\\\?\\UNC\\" : L"\\\\?\\";
    rest = share ? full + 2 : full;
  }
  const size_t prefixLength = std::wcslen(prefix);
  const size_t restLength = length - static_cast<size_t>(rest - full);
  if (prefixLength + restLength + 1 > capacity) return false;
  std::wmemcpy(out, prefix, prefixLength);
  std::wmemcpy(out + prefixLength, rest, restLength + 1);
  return true;
}

Env* Env::Default() {
  static WindowsEnv* env = new WindowsEnv;
  return env;
}

}  // namespace statics_clean
