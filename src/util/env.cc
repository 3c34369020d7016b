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

Status notWrittenByTool(const std::string& path, FileKind kind) {
  if (kind == FileKind::kRegular)
    return Status(Status::kForeign, path, "is not a file this tool wrote");
  return Status(Status::kForeign, path,
                std::string("is ") + describeKind(kind) + ", not a file this tool wrote");
}

Status readOnlyLeftover(const std::string& path) {
  return Status(Status::kIoError, path,
                "is read-only; nothing was done (clear its read-only attribute and run again)");
}

Status checkLockFileTakeOver(const std::string& path, const FileInfo& info) {
  if (info.kind != FileKind::kRegular || info.size != 0) return notWrittenByTool(path, info.kind);
  if (info.readOnly) return readOnlyLeftover(path);
  return Status::OK();
}

}  // namespace statics_clean
