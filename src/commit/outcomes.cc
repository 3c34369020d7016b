#include "commit/outcomes.h"

namespace statics_clean {

const char kWarningsLost[] = "not enough memory to show every warning; the new pair is in place";
const char kOutOfMemoryNoNewPair[] = "not enough memory; no new pair was written";
const char kStoppedAfterCommit[] =
    "interrupted after the new pair was committed; the new pair is in place (";

namespace {

const char kNothingDone[] = "nothing was done";
const char kNoNewPair[] = "no new pair was written";

std::string nothingDone(const char* what) { return std::string(kNothingDone) + " (" + what + ")"; }

const char kMoveItAway[] = "move it away and run again";

std::string clause(PairOutcome outcome, const FileNames& names) {
  switch (outcome) {
    case PairOutcome::kNothingDone: return kNothingDone;
    case PairOutcome::kNoNewPair:
    case PairOutcome::kLeftNoNewPair: return kNoNewPair;
    case PairOutcome::kLeftJournal:
      return std::string(kNoNewPair) + "; the next run removes " + names.journal;
    case PairOutcome::kLeftTemporaries:
      return std::string(kNoNewPair) + "; the next run removes the files ending in .tmp and " +
             names.journal;
    case PairOutcome::kNewPairMayBeUndone:
      return "the new pair is in place, but a power cut may undo it";
    case PairOutcome::kLeftEarlierDataAside:
      return names.newIndex + " stands without its data file, which is kept as " +
             names.dataBackup + "; the next run puts it back";
    case PairOutcome::kLeftNewDataBesideEarlierIndex:
      return names.newData + " is the new data file, beside the earlier " + names.newIndex +
             "; the next run puts the earlier one back from " + names.dataBackup;
    case PairOutcome::kLeftNewDataWithoutIndex:
      return names.newData + " is a new data file without its index; the next run removes it";
    case PairOutcome::kLeftNewPairInPlace: return "the new pair is in place";
  }
  return kNoNewPair;
}

}  // namespace

Status ending(const Status& failure, PairOutcome outcome, const FileNames& names) {
  // A folder left for the next run to put right is told with what the next run does: no advice.
  const bool left = outcome >= PairOutcome::kLeftNoNewPair;
  bool onlyRead = false;
  for (const std::string* read : names.inRoles(kList | kInput)) onlyRead |= failure.file() == *read;
  const char* advice = left ? nullptr : adviceFor(failure.cause(), onlyRead);
  const std::string said = clause(outcome, names);
  return failure.withOutcome(advice == nullptr ? said : said + " (" + advice + ")");
}

std::string countNotShown(const std::string& reason) {
  return reason + "; the new pair is in place, but its count could not be shown";
}

const char* adviceFor(Status::Cause cause, bool onlyRead) {
  switch (cause) {
    case Status::Cause::kNoSpace: return "make room on the disk and run again";
    case Status::Cause::kFileTooLarge:
      return "raise the limit on the size of your files and run again";
    case Status::Cause::kNoPermission:
      return onlyRead ? "make it readable and run again"
                      : "run the tool in a folder you may write to";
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

Status readOnly(const std::string& path, bool earlierOutput) {
  return Status(Status::kIoError, path, "is read-only")
      .withOutcome(nothingDone(earlierOutput
                                   ? "clear its read-only attribute, or move it away, and run again"
                                   : "clear its read-only attribute and run again"));
}

Status heldByAnotherProgram(const std::string& path) {
  return Status(Status::kIoError, path, "is in use by another program",
                Status::Cause::kHeldByAnotherProgram)
      .withOutcome(nothingDone("close that program and run again"));
}

std::string waitingForAnotherProgram(uint64_t boundMicros) {
  const uint64_t seconds = (boundMicros + 999999) / 1000000;
  return "is in use by another program; waiting up to " + std::to_string(seconds) +
         (seconds == 1 ? " second" : " seconds") + " for it to be closed";
}

Status leftBehind(const Status& failure, const std::string& path) {
  return Status(failure.code(), path, "cannot be removed", failure.cause())
      .withOutcome("the next run removes it");
}

}  // namespace statics_clean
