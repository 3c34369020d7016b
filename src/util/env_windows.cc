// The Env of Windows: the Win32 file API, with paths converted from UTF-8.
//
// What differs from POSIX, and is handled here so that the rest of the tool does not know:
//  - files are opened with CreateFileW, which never translates line ends (binary mode);
//  - positions and sizes are 64-bit (SetFilePointerEx, GetFileSizeEx);
//  - a rename onto an existing file must ask to replace it (MoveFileExW), and asks to be written
//    through to the disk before it returns, since a folder cannot be synced as on POSIX;
//  - the run lock is a file opened with no sharing that the system deletes when it is closed;
//  - a file's identity is its volume serial number and file ID (128 bits where the file system
//    has them), and a name is looked at without following a reparse point (a symbolic link or a
//    junction);
//  - the read-only attribute, and a file held open by another program without sharing delete
//    access, stop a rename over the file or its removal: fileInfo tells of both; a rename or
//    removal that another program's handle stops names the file held (unlinkFailure);
//  - "is a terminal" means a console, not any character device (NUL is one too);
//  - text for a console is written as UTF-16 characters, which it shows in any script, where
//    bytes would be read in the console's code page;
//  - the errors the tool's messages name are worded as on POSIX, so that the same failure reads
//    the same on both platforms; their causes are mapped from the Windows error, once
//    (causeOf).

#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "util/env.h"

namespace statics_clean {
namespace {

// A path in UTF-16, converted into a buffer of its own rather than onto the heap, so that
// renaming and removing allocate nothing: the commit of an output pair must not stop half way for
// want of memory.
class WidePath {
 public:
  explicit WidePath(const std::string& path) {
    ok_ = MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, buf_, kMaxChars) > 0;
    if (!ok_) buf_[0] = L'\0';
  }
  bool ok() const { return ok_; }
  const wchar_t* c_str() const { return buf_; }

 private:
  static constexpr int kMaxChars = 4096;
  wchar_t buf_[kMaxChars];
  bool ok_;
};

Status tooLong(const std::string& path) {
  return Status(Status::kIoError, path, "File name too long");
}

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
    case ERROR_LOCK_VIOLATION: return Status::Cause::kHeldByAnotherProgram;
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
    case ERROR_LOCK_VIOLATION: return "File is in use by another program";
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

// The failure of an operation on path, in the system's words for error.
Status systemStatus(const std::string& path, DWORD error) {
  const bool missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
  return Status(missing ? Status::kNotFound : Status::kIoError, path, wordsFor(error),
                causeOf(error));
}

// The failure of an operation on the file path.
Status errorStatus(const std::string& path, DWORD error) {
  // Access to a folder, denied because it is a folder, is no want of permission.
  if (error == ERROR_ACCESS_DENIED && isDirectory(path)) {
    return Status(Status::kIoError, path, "Is a directory");
  }
  return systemStatus(path, error);
}

Status lastError(const std::string& path) { return errorStatus(path, GetLastError()); }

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

// The failure of a rename or removal: one that another program's handle on a file caused names
// that file, as held (a sharing violation). Windows gives a sharing violation where the holder
// does not share delete access with the file that is moved or removed, but access denied for a
// file that a rename would replace while any program has it open; that is also what a folder the
// user may not write gives, which the look at the files tells apart.
Status unlinkFailure(DWORD error, const std::string& path, const WidePath& wide,
                     const std::string* other = nullptr, const WidePath* otherWide = nullptr) {
  if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
      error == ERROR_ACCESS_DENIED) {
    if (openElsewhere(wide)) return errorStatus(path, ERROR_SHARING_VIOLATION);
    if (other != nullptr && openElsewhere(*otherWide)) {
      return errorStatus(*other, ERROR_SHARING_VIOLATION);
    }
  }
  return errorStatus(other != nullptr ? *other : path, error);
}

// What an open handle is: its kind, identity, size and read-only attribute.
Status describeHandle(HANDLE h, const std::string& path, FileInfo* info) {
  BY_HANDLE_FILE_INFORMATION bi;
  if (!GetFileInformationByHandle(h, &bi)) return lastError(path);
  if (bi.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    info->kind = FileKind::kSymlink;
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
  Status openReadable(const std::string& path, std::unique_ptr<ReadableFile>* file) override {
    std::unique_ptr<WindowsReadableFile> f(new WindowsReadableFile(path));
    WidePath wide(path);
    if (!wide.ok()) return tooLong(path);
    // Others may read the file, and rename or remove it, while it is open, as on POSIX: an editor
    // that saves the list by renaming a new file over it must neither fail this run (the rename
    // holds the file open with delete access for a moment) nor be failed by it. Writing to it
    // stays excluded.
    HANDLE h = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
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
    if (!DeleteFileW(wide.c_str())) return unlinkFailure(GetLastError(), path, wide);
    return Status::OK();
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
    WidePath wide(folder.empty() ? "." : folder);
    if (!wide.ok()) return folder;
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
    if (!SetCurrentDirectoryW(wide.c_str())) return systemStatus(folder, GetLastError());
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

  std::string ansiText(const std::string& bytes) override {
    const int size = static_cast<int>(bytes.size());
    const int n = MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, nullptr, 0);
    if (n <= 0) return Env::ansiText(bytes);
    std::wstring chars(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, &chars[0], n);
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, chars.data(), n, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<size_t>(length > 0 ? length : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, chars.data(), n, &text[0], length, nullptr, nullptr);
    return text;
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

Env* Env::Default() {
  static WindowsEnv* env = new WindowsEnv;
  return env;
}

}  // namespace statics_clean
