// The rules of the Windows Env that need no file to be shown: how a Windows error becomes a
// Status, what a reparse point's tag makes of a file, and the form of a path that the Win32 file
// API takes however long it is. env_windows.cc decides by them; the tests that run under Wine
// check them where Wine cannot make the case (a reparse point, a file that refuses its removal
// as Windows does, a limit of 260 characters).

#ifndef STATICS_CLEAN_UTIL_ENV_WINDOWS_H_
#define STATICS_CLEAN_UTIL_ENV_WINDOWS_H_

#include <cstddef>
#include <string>

#include "util/env.h"
#include "util/status.h"

namespace statics_clean {

// The failure of an operation on path with the Windows error error: kNotFound for a missing
// file or folder, else kIoError; the words as on POSIX where the tool's messages name them, else
// the system's; and the cause mapped from the error, once (Status::Cause). A file that another
// program has open without sharing it, or a view of which it has mapped into memory
// (ERROR_USER_MAPPED_FILE), is held by that program, whatever the operation.
Status windowsError(const std::string& path, unsigned long error);

// What a reparse point with tag makes of the file that carries it. A name surrogate (Windows'
// own mark for a reparse point that stands for another file: a symbolic link, a junction, a
// link made by WSL) is a link; a socket or a device made by WSL is no file; any other tag (a
// sync client's placeholder, a deduplicated or compressed file) is the file itself, which a
// driver keeps in its own way and which reads and renames as any other.
enum class ReparseKind { kLink, kNotAFile, kTheFileItself };
ReparseKind reparseKindOf(unsigned long tag);

// The form of full, a full path as GetFullPathNameW gives it, that the Win32 file API takes
// whatever its length: full itself while it is shorter than MAX_PATH; else with "\\?\" before it
// ("\\?\UNC\" in place of the "\\" of a path on a share), which lifts the limit of 260 characters
// up to the system's own of 32767. A path that already has such a prefix ("\\?\", "\\.\") is
// left as it is. Written to out, ended by a null; false where it does not fit in capacity
// characters.
bool win32FormOf(const wchar_t* full, wchar_t* out, size_t capacity);

}  // namespace statics_clean

#endif  // STATICS_CLEAN_UTIL_ENV_WINDOWS_H_
