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
// refused before anything is moved (kForeign), nor an earlier output that another program holds
// when the run begins, which is refused before anything is written (OutputPair::begin): a program
// that holds the user's last result open (a viewer) holds it for longer than any wait.
//
// On POSIX no failure has that cause, and nothing is waited for.

#ifndef STATICS_CLEAN_COMMIT_HOLD_WAIT_H_
#define STATICS_CLEAN_COMMIT_HOLD_WAIT_H_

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

class HoldWaitingEnv : public EnvWrapper {
 public:
  // reporter: where the line that says the run waits goes.
  HoldWaitingEnv(Env* target, const FileNames& names, const HoldWait& wait, Reporter* reporter)
      : EnvWrapper(target), names_(names), wait_(wait), reporter_(reporter) {}

  using EnvWrapper::openReadable;
  Status openReadable(const std::string& path, Writers writers,
                      std::unique_ptr<ReadableFile>* file) override;
  Status renameReplacing(const std::string& from, const std::string& to) override;
  Status removeFile(const std::string& path) override;

 private:
  // Makes operation until it does not fail for a hold on one of the tool's own files, or the wait
  // runs out.
  template <typename Operation>
  Status waitingOut(Operation operation);
  bool isOwn(const std::string& path) const;

  const FileNames& names_;
  const HoldWait wait_;
  Reporter* reporter_;
  std::vector<std::string> gaveUpOn_;  // files whose wait ran out in this run
};

}  // namespace statics_clean

#endif  // STATICS_CLEAN_COMMIT_HOLD_WAIT_H_
