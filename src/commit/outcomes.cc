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
  const std::string advice = adviceFor(failure.reason());
  return failure.withOutcome(advice.empty() ? outcome : outcome + " (" + advice + ")");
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

std::string adviceFor(const std::string& reason) {
  const struct {
    const char* reason;
    const char* advice;
  } kAdvice[] = {
      {"No space left on device", "make room on the disk and run again"},
      {"Disk quota exceeded", "make room on the disk and run again"},
      {"File too large", "raise the limit on the size of your files and run again"},
      {"Permission denied", "run the tool in a folder you may write to"},
      {"Operation not permitted", "run the tool in a folder you may write to"},
      {"Read-only file system", "run the tool in a folder you may write to"},
      {"Too many open files", "close other programs and run again"},
      {"Too many open files in system", "close other programs and run again"},
      {"Input/output error", "check the disk and run again"},
  };
  // The reason alone, or after what the tool says of the step ("entry 7: ", "cannot sync the
  // folder: ").
  for (const auto& a : kAdvice) {
    const std::string said = a.reason;
    if (reason == said) return a.advice;
    const std::string after = ": " + said;
    if (reason.size() > after.size() &&
        reason.compare(reason.size() - after.size(), after.size(), after) == 0) {
      return a.advice;
    }
  }
  return std::string();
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
  return Status(Status::kIoError, path, "is in use by another program")
      .withOutcome(nothingDone("close that program and run again"));
}

Status journalNotWritten(const Status& failure) { return ending(failure, kNoNewPair); }

Status leftBehind(const Status& failure, const std::string& path) {
  return Status(failure.code(), path, "cannot be removed").withOutcome(kNextRunRemovesIt);
}

}  // namespace statics_clean
