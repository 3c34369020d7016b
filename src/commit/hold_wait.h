// HoldWaitingEnv: a run's Env, which waits a while for another program to let go of one of the
// tool's own files before it gives up on an operation.
//
// On Windows, a virus scanner, the search indexer or a sync client opens a file the moment it is
// written, most often without sharing delete access, and a viewer may map a view of it into
// memory. While it holds the file, a rename of the file or over it, and its removal, fail
// (Status::Cause::kHeldByAnotherProgram), and an open fails too where the holder shares nothing.
// Such a hold ends by itself, most often within a second. So an operation on one of the tool's
// own files that fails for it is made again, after a pause that doubles from kFirstPauseMicros up
// to kLongestPauseMicros, until it goes through, fails for another cause, or the wait has lasted
// HoldWait::boundMicros; it then fails as it did. Once the wait has lasted
// HoldWait::noticeAfterMicros, the user is told which file the run waits for, once for each wait.
// A file whose wait ran out is not waited for again in the run: the undo of the commit that
// failed at it, which comes next, then leaves it for the next run at once.
//
// The tool's own files are those of the roles the commit moves and removes (file_names.h: the
// outputs, temporaries, backups and journal); only the commit and its recovery rename or remove
// them, and only once they have shown the file is the tool's (folder_state.h). The inputs and the
// list are not waited for. Nor is a file of somebody else's under one of those names, which is
// refused before anything is moved (kForeign). An earlier output that another program holds as
// the run looks at it (FileInfo::inUse: the scanner that looked at the last result, as the run
// starts a second after it) is waited for in the same way, where the run looks; one still held
// once the wait has run out is refused before anything is written (OutputPair::begin): a program
// that holds the user's last result open that long (a viewer) holds it for longer than any wait.
//
// A request to stop the run ends a wait at once, its operation failing as interrupted
// (kInterrupted, "interrupted", as the pass's own stop, about the file waited for), and so does a
// hold that an operation meets after it, without waiting; a look after it does not wait either. The
// run then ends as any stopped run does, with what it says of the pair, and quickly enough for the
// few seconds Windows gives a closing console.
//
// On POSIX no failure has that cause, and nothing is waited for.

#ifndef STATICS_CLEAN_COMMIT_HOLD_WAIT_H_
#define STATICS_CLEAN_COMMIT_HOLD_WAIT_H_

#include <csignal>
#include <cstdint>
#include <string>
#include <vector>

#include "file_names.h"
#include "util/env.h"
#include "util/reporter.h"
#include "util/status.h"

namespace statics_clean {

// How long an operation waits for another program to let go of a file.
struct HoldWait {
  // Five seconds: a scanner's look at a new file, or a sync client's, is over within a second or
  // two even for a map's largest files; a hold that outlasts five is most likely a program that
  // keeps the file open (a viewer), which no wait outlasts, and whose user is better told soon
  // what to close than kept waiting.
  uint64_t boundMicros = 5000000;
  // From a second on, the wait is long enough for the user to wonder why the run stands still.
  uint64_t noticeAfterMicros = 1000000;
};

constexpr uint64_t kFirstPauseMicros = 10000;
constexpr uint64_t kLongestPauseMicros = 250000;
// How often a pause looks at the stop request: a stop ends the wait within this.
constexpr uint64_t kStopLookMicros = 10000;

class HoldWaitingEnv : public EnvWrapper {
 public:
  // reporter: where the line that says the run waits goes. interrupted: the run's stop request
  // (non-zero once asked), or null.
  HoldWaitingEnv(Env* target, const FileNames& names, const HoldWait& wait, Reporter* reporter,
                 const volatile std::sig_atomic_t* interrupted)
      : EnvWrapper(target),
        names_(names),
        wait_(wait),
        reporter_(reporter),
        interrupted_(interrupted) {}

  using EnvWrapper::openReadable;
  Status openReadable(const std::string& path, Writers writers,
                      std::unique_ptr<ReadableFile>* file) override;
  Status renameReplacing(const std::string& from, const std::string& to) override;
  Status removeFile(const std::string& path) override;
  // Waits while an earlier output is in use (FileInfo::inUse), and tells what it saw last.
  Status fileInfo(const std::string& path, FileInfo* info) override;

 private:
  // Makes operation until it does not fail for a hold on one of the tool's own files, or the wait
  // runs out, or the run is asked to stop.
  template <typename Operation>
  Status waitingOut(Operation operation);
  bool isIn(const std::string& path, unsigned roles) const;
  bool stopRequested() const { return interrupted_ != nullptr && *interrupted_ != 0; }
  // Sleeps for micros, or less where the run is asked to stop meanwhile.
  void pause(uint64_t micros);

  const FileNames& names_;
  const HoldWait wait_;
  Reporter* reporter_;
  const volatile std::sig_atomic_t* interrupted_;
  std::vector<std::string> gaveUpOn_;  // files whose wait ran out in this run
};

}  // namespace statics_clean

#endif  // STATICS_CLEAN_COMMIT_HOLD_WAIT_H_
