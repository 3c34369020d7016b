// Status: the result of one step of the tool.
//
// A Status is either ok or carries a code that says what kind of failure it is, the file it
// concerns, a reason in plain words, and the cause the system gave for it as a code (Cause). Where
// the tool found something it words itself (a refusal to touch what it did not write, a file left
// for the next run, the list missing), the Status also carries which finding it is (Finding) and
// the other file the words name; it never carries the words. The codes are one set for the whole
// tool, so that a code means the same wherever it comes from; a caller looks at the code only
// where it does something different for that kind of failure (a missing list is a warning, a held
// lock a message of its own). Nothing is worded here: a failure becomes the words the user reads
// once, at the edge (wording.h), and the line "statics-clean: FILE: what" there too
// (diagnostics.h), so that every message has the same form.

#ifndef STATICS_CLEAN_UTIL_STATUS_H_
#define STATICS_CLEAN_UTIL_STATUS_H_

#include <memory>
#include <string>
#include <utility>

namespace statics_clean {

class Status {
 public:
  enum Code : int {
    kOk = 0,
    kNotFound = 1,     // the named file does not exist
    kIoError = 2,      // any other failure of a file operation
    kLocked = 3,       // a lock that another holder has
    kForeign = 4,      // a name of the tool's holds something that is not the tool's own
    kCorrupt = 5,      // an input is not what its format says, or not the size it had
    kTooLarge = 6,     // an output would pass what its format can address
    kOutOfMemory = 7,  // an allocation failed
    kInterrupted = 8,  // the user asked the run to stop
  };

  // Why the system failed an operation, as far as the tool tells causes apart: the Env sets it
  // once, where it maps the platform's error (errno, the Windows error), and keeps the system's
  // own words in the reason. What the tool advises, and how it treats a failure, is chosen by the
  // cause, never by the reason's words, which another C library, or a translated one, words
  // otherwise.
  enum class Cause : unsigned char {
    kNone = 0,              // none of those below, or a failure that is not the system's
    kNoSpace,               // the disk is full, or the user's quota is used up
    kFileTooLarge,          // a file would pass the size the system allows the user's files
    kNoPermission,          // the user may not do it, or the disk may only be read
    kTooManyOpenFiles,      // the process, or the whole system, has too many files open
    kDeviceError,           // the disk failed to read or write
    kHeldByAnotherProgram,  // another program holds the file open and shares it not (Windows)
  };

  // What the tool found, where the words for a failure are its own, chosen by this at the edge
  // (wording.h) rather than the system's reason and what became of the pair: a refusal, that
  // stops a run before anything is done; a file of the run's own left for the next run; the list
  // that gives nothing to delete. Each comes with its file(), and some with other().
  enum class Finding : unsigned char {
    kNone = 0,
    // The run lock (run_lock.h): another run holds it.
    kLockHeld,
    // The run could not begin in its folder, for the reason: the folder could not be entered, or
    // its lock could not be taken.
    kNotStarted,
    // An input of the pass is missing from the folder the run works in, other() in full: most
    // often the tool was started in another folder than the map's.
    kInputMissing,
    // A name of the tool's holds what the tool did not put there: a regular file, a directory, a
    // symbolic link, a device or a pipe.
    kForeignFile,
    kForeignDirectory,
    kForeignLink,
    kForeignDeviceOrPipe,
    kJournalMismatch,      // the journal's record names files other than those beside it
    kInputLinkedToOutput,  // an input is a symbolic link to other(), which the commit replaces
    kReadOnly,             // a file a killed run left, which recovery needs, is read-only
    kReadOnlyOutput,       // an earlier output is read-only
    kOutputInUse,          // another program holds an earlier output open
    kLeftBehind,           // a file of the run's own could not be removed; the next run removes it
    // The list: missing (other() names a file that is most likely it, misnamed), or holding no ID.
    kListMissing,
    kListEmpty,
  };

  // An ok Status holds nothing, so that returning and assigning one on a hot path costs no more
  // than a pointer.
  Status() = default;
  // REQUIRES: code is not kOk.
  Status(Code code, std::string file, std::string reason, Cause cause = Cause::kNone)
      : state_(new State{code, cause, Finding::kNone, std::move(file), std::move(reason),
                         std::string()}) {}
  // A finding of the tool's, which has no reason of the system's. REQUIRES: code is not kOk.
  Status(Code code, Finding finding, std::string file, std::string other = std::string(),
         Cause cause = Cause::kNone)
      : state_(new State{code, cause, finding, std::move(file), std::string(), std::move(other)}) {}
  Status(const Status& other) : state_(other.state_ ? new State(*other.state_) : nullptr) {}
  Status& operator=(const Status& other) {
    if (this != &other) state_.reset(other.state_ ? new State(*other.state_) : nullptr);
    return *this;
  }
  Status(Status&&) noexcept = default;
  Status& operator=(Status&&) noexcept = default;

  static Status OK() { return Status(); }

  bool ok() const { return state_ == nullptr; }
  Code code() const { return state_ ? state_->code : kOk; }
  Cause cause() const { return state_ ? state_->cause : Cause::kNone; }
  // The file the failure concerns, as the user named it; empty when it concerns no one file.
  const std::string& file() const { return state_ ? state_->file : empty(); }
  const std::string& reason() const { return state_ ? state_->reason : empty(); }
  Finding finding() const { return state_ ? state_->finding : Finding::kNone; }
  // The other file a finding names; empty when it names none.
  const std::string& other() const { return state_ ? state_->other : empty(); }
  // The same failure, concerning file (as a failed rename concerns the file being moved aside,
  // not the name it was to take).
  Status about(std::string file) const {
    Status s(*this);
    if (!ok()) s.state_->file = std::move(file);
    return s;
  }
  // The same failure, with what the tool says of the step before its reason ("entry 7: ").
  Status prefixed(const std::string& step) const {
    Status s(*this);
    if (!ok()) s.state_->reason.insert(0, step);
    return s;
  }
  // The same failure, as the tool's finding, naming other.
  Status found(Finding finding, std::string other = std::string()) const {
    Status s(*this);
    if (!ok()) {
      s.state_->finding = finding;
      s.state_->other = std::move(other);
    }
    return s;
  }

 private:
  struct State {
    Code code;
    Cause cause;
    Finding finding;
    std::string file;
    std::string reason;
    std::string other;
  };
  static const std::string& empty() {
    static const std::string* e = new std::string;
    return *e;
  }
  std::unique_ptr<State> state_;
};

}  // namespace statics_clean

#endif  // STATICS_CLEAN_UTIL_STATUS_H_
