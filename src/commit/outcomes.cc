/*
 * Builds, as Status values, the findings that the commit and its recovery stop at, each carrying
 * its code, finding and the file or files concerned, and words the notice given while a run waits
 * for a held file.
 */
#include "commit/outcomes.h"

namespace statics_clean {

Status notWrittenByTool(const std::string& path, FileKind kind) {
  // The starting finding means that a kind the switch does not name still yields a finding.
  Status::Finding finding = Status::Finding::kForeignFile;
  switch (kind) {
    case FileKind::kRegular: finding = Status::Finding::kForeignFile; break;
    case FileKind::kDirectory: finding = Status::Finding::kForeignDirectory; break;
    case FileKind::kSymlink: finding = Status::Finding::kForeignLink; break;
    case FileKind::kOther: finding = Status::Finding::kForeignDeviceOrPipe; break;
  }
  return Status(Status::kForeign, finding, path);
}

Status journalMismatch(const std::string& journal) {
  return Status(Status::kForeign, Status::Finding::kJournalMismatch, journal);
}

Status inputLinkedToOutput(const std::string& input, const std::string& output) {
  return Status(Status::kForeign, Status::Finding::kInputLinkedToOutput, input, output);
}

Status readOnly(const std::string& path, bool earlierOutput) {
  return Status(Status::kIoError,
                earlierOutput ? Status::Finding::kReadOnlyOutput : Status::Finding::kReadOnly,
                path);
}

// Carries the hold cause as well as the finding, so callers that compare cause() treat it as a
// hold.
Status heldByAnotherProgram(const std::string& path) {
  return Status(Status::kIoError, Status::Finding::kOutputInUse, path, std::string(),
                Status::Cause::kHeldByAnotherProgram);
}

Status leftBehind(const Status& failure, const std::string& path) {
  return failure.about(path).found(Status::Finding::kLeftBehind);
}

std::string waitingForAnotherProgram(uint64_t boundMicros) {
  // Rounds up to whole seconds: 5000000 gives 5 "seconds", 1500000 gives 2, and 1 gives 1
  // "second".
  const uint64_t seconds = (boundMicros + 999999) / 1000000;
  return "is in use by another program; waiting up to " + std::to_string(seconds) +
         (seconds == 1 ? " second" : " seconds") + " for it to be closed";
}

}  // namespace statics_clean
