#include "wording.h"

#include "diagnostics.h"

namespace statics_clean {

const char kWarningsLost[] = "not enough memory to show every warning; the new pair is in place";
const char kOutOfMemoryNoNewPair[] = "not enough memory; no new pair was written";
const char kStoppedAfterCommit[] =
    "interrupted after the new pair was committed; the new pair is in place (";

namespace {

const char kNoNewPair[] = "no new pair was written";
const char kNothingDone[] = "nothing was done";
const char kNothingDeleted[] = "nothing will be deleted";
const char kMoveItAway[] = "move it away and run again";

// A message's parts after its file: what went wrong, what came of it, and what to do (empty:
// nothing).
struct Said {
  std::string what;
  std::string ending;
  std::string advice;
};

// The advice for a failure the system gave cause for; empty when the cause has none. A want of
// permission is one to read a file the run only reads (onlyRead: the list, a map file), else one
// to write in the folder.
std::string adviceFor(Status::Cause cause, bool onlyRead = false) {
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
  return std::string();
}

// What became of the pair, and whether the advice for the failure's cause follows: not where the
// folder is left for the next run to put right, which the words say.
struct OutcomeEnding {
  std::string words;
  bool advice;
};

OutcomeEnding endingOf(PairOutcome outcome, const FileNames& names) {
  switch (outcome) {
    case PairOutcome::kNoNewPair: return {kNoNewPair, true};
    case PairOutcome::kNewPairMayBeUndone:
      return {"the new pair is in place, but a power cut may undo it", true};
    case PairOutcome::kLeftNoNewPair: return {kNoNewPair, false};
    case PairOutcome::kLeftJournal:
      return {std::string(kNoNewPair) + "; the next run removes " + names.journal, false};
    case PairOutcome::kLeftTemporaries:
      return {std::string(kNoNewPair) + "; the next run removes the files ending in .tmp and " +
                  names.journal,
              false};
    case PairOutcome::kLeftEarlierDataAside:
      return {names.newIndex + " stands without its data file, which is kept as " +
                  names.dataBackup + "; the next run puts it back",
              false};
    case PairOutcome::kLeftNewDataBesideEarlierIndex:
      return {names.newData + " is the new data file, beside the earlier " + names.newIndex +
                  "; the next run puts the earlier one back from " + names.dataBackup,
              false};
    case PairOutcome::kLeftNewDataWithoutIndex:
      return {names.newData + " is a new data file without its index; the next run removes it",
              false};
    case PairOutcome::kLeftNewPairInPlace: return {"the new pair is in place", false};
  }
  return {kNoNewPair, true};
}

// "is a directory, not a file this tool wrote"; kind is null for a regular file.
std::string notWritten(const char* kind) {
  return kind == nullptr ? std::string("is not a file this tool wrote")
                         : std::string("is ") + kind + ", not a file this tool wrote";
}

Said said(const Status& s, const FileNames& names, PairOutcome left) {
  using Finding = Status::Finding;
  switch (s.finding()) {
    case Finding::kNone: {
      const OutcomeEnding ending = endingOf(left, names);
      bool onlyRead = false;
      for (const std::string* read : names.inRoles(kList | kInput)) onlyRead |= s.file() == *read;
      return {s.reason(), ending.words,
              ending.advice ? adviceFor(s.cause(), onlyRead) : std::string()};
    }
    // The run stops before anything is done.
    case Finding::kLockHeld:
      return {"another run is writing the new pair in this folder", kNothingDone, ""};
    case Finding::kNotStarted: return {s.reason(), kNothingDone, adviceFor(s.cause())};
    case Finding::kForeignFile: return {notWritten(nullptr), kNothingDone, kMoveItAway};
    case Finding::kForeignDirectory: return {notWritten("a directory"), kNothingDone, kMoveItAway};
    case Finding::kForeignLink: return {notWritten("a symbolic link"), kNothingDone, kMoveItAway};
    case Finding::kForeignDeviceOrPipe:
      return {notWritten("a device or a pipe"), kNothingDone, kMoveItAway};
    case Finding::kJournalMismatch:
      return {"does not match the files beside it", kNothingDone,
              "move it, and the pair's files ending in .tmp or .bak, away and run again"};
    case Finding::kInputLinkedToOutput:
      return {"is a symbolic link to " + s.other() + ", which this tool replaces", kNothingDone,
              "put a copy of the file there instead of a link, and run again"};
    case Finding::kReadOnly:
      return {"is read-only", kNothingDone, "clear its read-only attribute and run again"};
    case Finding::kReadOnlyOutput:
      return {"is read-only", kNothingDone,
              "clear its read-only attribute, or move it away, and run again"};
    case Finding::kOutputInUse:
      return {"is in use by another program", kNothingDone, "close that program and run again"};
    // The run ends, as failures of the pass do, having looked in the wrong folder.
    case Finding::kInputMissing: {
      const OutcomeEnding ending = endingOf(left, names);
      return {s.reason() + " in " + s.other() + " (start " + kProgramName +
                  " in the folder of the map files)",
              ending.words, ""};
    }
    // The run goes on, or has succeeded.
    case Finding::kLeftBehind: return {"cannot be removed", "the next run removes it", ""};
    case Finding::kListMissing:
      return {s.reason(), kNothingDeleted,
              s.other().empty() ? std::string() : "there is a " + s.other() + ": rename it"};
    case Finding::kListEmpty: return {"holds no item ID", kNothingDeleted, ""};
  }
  return {s.reason(), kNoNewPair, ""};
}

}  // namespace

std::string wording(const Status& s, const FileNames& names, PairOutcome left) {
  const Said parts = said(s, names, left);
  std::string text = parts.what + "; " + parts.ending;
  if (!parts.advice.empty()) text += " (" + parts.advice + ")";
  return text;
}

std::string countNotShown(const std::string& reason) {
  return reason + "; the new pair is in place, but its count could not be shown";
}

}  // namespace statics_clean
