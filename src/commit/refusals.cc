/*
 * Builds the Status values a run ends or warns with when it refuses, or cannot touch, a file under
 * one of its names. Each pairs a code with the path and the advice to act on: kForeign for what
 * the tool did not put there, kIoError for an output or leftover that is read-only or held open,
 * and the failure's own code for a file left behind.
 */
#include "commit/refusals.h"

namespace statics_clean {

namespace {

// Appended to both forms of notWrittenByTool's message.
const char kNothingDone[] = "; nothing was done (move it away and run again)";

}  // namespace

const char* describeKind(FileKind kind) {
  switch (kind) {
    case FileKind::kRegular: return "a regular file";
    case FileKind::kDirectory: return "a directory";
    case FileKind::kSymlink: return "a symbolic link";
    case FileKind::kOther: return "a device or a pipe";
  }
  // Reached only by a value outside the enumerators, such as one cast from an integer.
  return "a device or a pipe";
}

Status notWrittenByTool(const std::string& path, FileKind kind) {
  // A regular file's kind is left unnamed, since saying "a regular file" tells the user nothing.
  if (kind == FileKind::kRegular) {
    return Status(Status::kForeign, path,
                  std::string("is not a file this tool wrote") + kNothingDone);
  }
  // For kDirectory this gives "is a directory, not a file this tool wrote; nothing was done (move
  // it away and run again)".
  return Status(
      Status::kForeign, path,
      std::string("is ") + describeKind(kind) + ", not a file this tool wrote" + kNothingDone);
}

Status journalMismatch(const std::string& journal) {
  return Status(Status::kForeign, journal,
                "does not match the files beside it; nothing was done (move it, and the pair's "
                "files ending in .tmp or .bak, away and run again)");
}

Status inputLinkedToOutput(const std::string& input, const std::string& output) {
  return Status(Status::kForeign, input,
                "is a symbolic link to " + output +
                    ", which this tool replaces; nothing was done (put a copy of the file there "
                    "instead of a link, and run again)");
}

Status readOnlyOutput(const std::string& path) {
  return Status(Status::kIoError, path,
                "is read-only; nothing was done (clear its read-only attribute, or move it away, "
                "and run again)");
}

Status heldOutput(const std::string& path) {
  return Status(Status::kIoError, path,
                "is in use by another program; the earlier pair was kept (close that program and "
                "run again)");
}

Status readOnlyLeftover(const std::string& path) {
  return Status(Status::kIoError, path,
                "is read-only; nothing was done (clear its read-only attribute and run again)");
}

Status heldLeftover(const std::string& path) {
  return Status(Status::kIoError, path,
                "is in use by another program; nothing was done (close that program and run "
                "again)");
}

Status journalNotWritten(const Status& failure) {
  return failure.adding(
      "; no new pair was written (make room on the disk, or run the tool in a folder you may "
      "write to)");
}

Status leftBehind(const Status& failure, const std::string& path) {
  // Only the failure's code is kept; its own words give way to path and the note that the next run
  // removes it.
  return Status(failure.code(), path, "cannot be removed; the next run removes it");
}

Status lockFileRefusal(Env* env, const std::string& path) {
  FileInfo info;
  // When the name cannot be looked at, the default kind, a regular file, is named.
  if (!env->fileInfo(path, &info).ok()) return notWrittenByTool(path);
  // An empty read-only regular file is the one case met here that advice to clear the attribute
  // can cure; anything else is called foreign.
  if (info.kind == FileKind::kRegular && info.size == 0 && info.readOnly) {
    return readOnlyLeftover(path);
  }
  return notWrittenByTool(path, info.kind);
}

}  // namespace statics_clean
