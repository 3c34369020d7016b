#include "commit/outcomes.h"

namespace statics_clean {

const char kNothingDone[] = "nothing was done";
const char kNoNewPair[] = "no new pair was written";
const char kNewPairInPlace[] = "the new pair is in place";
const char kNewPairMayBeUndone[] = "the new pair is in place, but a power cut may undo it";
const char kNextRunRemovesIt[] = "the next run removes it";

namespace {

std::string nothingDone(const char* what) { return std::string(kNothingDone) + " (" + what + ")"; }

const char kMoveItAway[] = "move it away and run again";

}  // namespace

Status ending(const Status& failure, const std::string& outcome) {
  const char* advice = adviceFor(failure.cause());
  return failure.withOutcome(advice == nullptr ? outcome : outcome + " (" + advice + ")");
}

std::string pairOutcome(const FileNames& names, PairState state, bool hadEarlierData) {
  switch (state) {
    case PairState::kEarlierAside:
      return names.newIndex + " stands without its data file, which is kept as " +
             names.dataBackup + "; the next run puts it back";
    case PairState::kNewDataInPlace:
      if (!hadEarlierData) {
        return names.newData + " is a new data file without its index; the next run removes it";
      }
      return names.newData + " is the new data file, beside the earlier " + names.newIndex +
             "; the next run puts the earlier one back from " + names.dataBackup;
    case PairState::kNewPairInPlace: return kNewPairInPlace;
    default: return kNoNewPair;
  }
}

const char* adviceFor(Status::Cause cause) {
  switch (cause) {
    case Status::Cause::kNoSpace: return "make room on the disk and run again";
    case Status::Cause::kFileTooLarge:
      return "raise the limit on the size of your files and run again";
    case Status::Cause::kNoPermission: return "run the tool in a folder you may write to";
    case Status::Cause::kTooManyOpenFiles: return "close other programs and run again";
    case Status::Cause::kDeviceError: return "check the disk and run again";
    case Status::Cause::kHeldByAnotherProgram:
    case Status::Cause::kNone: break;
  }
  return nullptr;
}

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
  const std::string what = kind == FileKind::kRegular ? std::string("is not a file this tool wrote")
                                                      : std::string("is ") + describeKind(kind) +
                                                            ", not a file this tool wrote";
  return Status(Status::kForeign, path, what).withOutcome(nothingDone(kMoveItAway));
}

Status journalMismatch(const std::string& journal) {
  return Status(Status::kForeign, journal, "does not match the files beside it")
      .withOutcome(
          nothingDone("move it, and the pair's files ending in .tmp or .bak, away and run again"));
}

Status inputLinkedToOutput(const std::string& input, const std::string& output) {
  return Status(Status::kForeign, input,
                "is a symbolic link to " + output + ", which this tool replaces")
      .withOutcome(nothingDone("put a copy of the file there instead of a link, and run again"));
}

Status readOnlyOutput(const std::string& path) {
  return Status(Status::kIoError, path, "is read-only")
      .withOutcome(nothingDone("clear its read-only attribute, or move it away, and run again"));
}

Status readOnlyLeftover(const std::string& path) {
  return Status(Status::kIoError, path, "is read-only")
      .withOutcome(nothingDone("clear its read-only attribute and run again"));
}

Status heldByAnotherProgram(const std::string& path) {
  return Status(Status::kIoError, path, "is in use by another program",
                Status::Cause::kHeldByAnotherProgram)
      .withOutcome(nothingDone("close that program and run again"));
}

Status journalNotWritten(const Status& failure) { return ending(failure, kNoNewPair); }

Status leftBehind(const Status& failure, const std::string& path) {
  return Status(failure.code(), path, "cannot be removed", failure.cause())
      .withOutcome(kNextRunRemovesIt);
}

}  // namespace statics_clean
