#include "commit/hold_wait.h"

#include <algorithm>

#include "commit/outcomes.h"

namespace statics_clean {

bool HoldWaitingEnv::isOwn(const std::string& path) const {
  for (const std::string* own : names_.inRoles(kOutput | kTemporary | kBackup | kJournal)) {
    if (path == *own) return true;
  }
  return false;
}

template <typename Operation>
Status HoldWaitingEnv::waitingOut(Operation operation) {
  Status s = operation();
  if (s.cause() != Status::Cause::kHeldByAnotherProgram || !isOwn(s.file()) ||
      std::find(gaveUpOn_.begin(), gaveUpOn_.end(), s.file()) != gaveUpOn_.end()) {
    return s;
  }
  Env* env = target();
  const std::string held = s.file();
  const uint64_t start = env->nowMicros();
  uint64_t pause = kFirstPauseMicros;
  bool told = false;
  for (;;) {
    const uint64_t waited = env->nowMicros() - start;
    if (waited >= wait_.boundMicros) break;
    if (!told && waited >= wait_.noticeAfterMicros) {
      reporter_->warning(held, waitingForAnotherProgram(wait_.boundMicros));
      told = true;
    }
    env->sleepForMicroseconds(std::min(pause, wait_.boundMicros - waited));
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

}  // namespace statics_clean
