#include "commit/hold_wait.h"

#include <algorithm>

#include "commit/outcomes.h"

namespace statics_clean {

namespace {

// What an operation on held fails with where a stop cut its wait short, or came before it: the
// pass's own words for a stop, about the file the run waited for.
Status interruptedAt(const std::string& held) {
  return Status(Status::kInterrupted, held, "interrupted");
}

}  // namespace

bool HoldWaitingEnv::isIn(const std::string& path, unsigned roles) const {
  for (const std::string* own : names_.inRoles(roles)) {
    if (path == *own) return true;
  }
  return false;
}

void HoldWaitingEnv::pause(uint64_t micros) {
  Env* env = target();
  while (micros > 0 && !stopRequested()) {
    const uint64_t slice = std::min(micros, kStopLookMicros);
    env->sleepForMicroseconds(slice);
    micros -= slice;
  }
}

template <typename Operation>
Status HoldWaitingEnv::waitingOut(Operation operation) {
  Status s = operation();
  if (s.cause() != Status::Cause::kHeldByAnotherProgram ||
      !isIn(s.file(), kOutput | kTemporary | kBackup | kJournal) ||
      std::find(gaveUpOn_.begin(), gaveUpOn_.end(), s.file()) != gaveUpOn_.end()) {
    return s;
  }
  Env* env = target();
  const std::string held = s.file();
  const uint64_t start = env->nowMicros();
  uint64_t pause = kFirstPauseMicros;
  bool told = false;
  for (;;) {
    if (stopRequested()) return interruptedAt(held);
    const uint64_t waited = env->nowMicros() - start;
    if (waited >= wait_.boundMicros) break;
    if (!told && waited >= wait_.noticeAfterMicros) {
      reporter_->warning(held, waitingForAnotherProgram(wait_.boundMicros));
      told = true;
    }
    this->pause(std::min(pause, wait_.boundMicros - waited));
    if (stopRequested()) return interruptedAt(held);
    pause = std::min(pause * 2, kLongestPauseMicros);
    s = operation();
    if (s.cause() != Status::Cause::kHeldByAnotherProgram) return s;
  }
  gaveUpOn_.push_back(s.file());
  return s;
}

Status HoldWaitingEnv::openReadable(const std::string& path, Writers writers,
                                    std::unique_ptr<ReadableFile>* file) {
  return waitingOut([&] { return target()->openReadable(path, writers, file); });
}

Status HoldWaitingEnv::renameReplacing(const std::string& from, const std::string& to) {
  return waitingOut([&] { return target()->renameReplacing(from, to); });
}

Status HoldWaitingEnv::removeFile(const std::string& path) {
  return waitingOut([&] { return target()->removeFile(path); });
}

Status HoldWaitingEnv::fileInfo(const std::string& path, FileInfo* info) {
  // A look fails for no hold: after a stop it does not wait, and tells what it sees, so that the
  // undo of a commit that the stop cut short can read the folder.
  if (!isIn(path, kOutput) || stopRequested()) return target()->fileInfo(path, info);
  // A look that finds the file in use fails, for the wait, as an operation on it would; what the
  // last look saw is what the caller is told (in use still, where the wait ran out), unless a
  // stop cut the wait short.
  Status seen;
  Status s = waitingOut([&] {
    seen = target()->fileInfo(path, info);
    if (seen.ok() && info->inUse) {
      return Status(Status::kIoError, path, std::string(), Status::Cause::kHeldByAnotherProgram);
    }
    return seen;
  });
  return s.code() == Status::kInterrupted ? s : seen;
}

}  // namespace statics_clean
