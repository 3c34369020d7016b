#include "util/env.h"

namespace statics_clean {

const char* describeKind(FileKind kind) {
  switch (kind) {
    case FileKind::kRegular: return "a regular file";
    case FileKind::kDirectory: return "a directory";
    case FileKind::kSymlink: return "a symbolic link";
    case FileKind::kOther: return "a device or a pipe";
  }
  return "a device or a pipe";
}

}  // namespace statics_clean
