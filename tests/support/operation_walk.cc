/*
 * Drives the tool through each numbered operation of a run in turn. For each k, a fresh copy of
 * the starting MemEnv is wrapped in a FaultEnv that strikes operation k: it fails it, cuts it
 * short or crashes there, or raises a stop or runs a test's action as it starts. The run's log and
 * outcome are then handed to a check. walkOperations first runs once without the strike at k to
 * learn how many operations there are. describeStrike names each strike for the test's trace.
 */
#include "support/operation_walk.h"

#include <gtest/gtest.h>

#include <csignal>

namespace statics_clean {

AtOperation faultAt(FaultEnv::Mode fault, int failedFirst) {
  AtOperation at;
  at.fault = fault;
  at.failedFirst = failedFirst;
  return at;
}

AtOperation stopAt() {
  AtOperation at;
  at.stop = true;
  return at;
}

AtOperation actAt(std::function<void(MemEnv& folder, const std::string& operation)> act) {
  AtOperation at;
  at.act = std::move(act);
  return at;
}

std::string WalkStep::op(int n) const {
  // Numbers are 1-based. 0, and any number past the log's end, give "", which describeStrike reads
  // as after the run's end.
  return n >= 1 && n <= static_cast<int>(log.size()) ? log[static_cast<size_t>(n) - 1] : "";
}

WalkStep runStruckAt(MemEnv* folder, const AtOperation& at, int k, const RunOptions& options,
                     const RunWith& run) {
  WalkStep step;
  step.at = k;
  // The run's own stop request, as the executable's signal handlers set it.
  volatile std::sig_atomic_t stop = 0;
  int seen = 0;  // the operations the run has started
  RunOptions runOptions = options;
  if (at.stop) runOptions.interrupted = &stop;
  FaultEnv faulty(folder);
  // k = 0 means an undisturbed run, with no fault and no watch.
  if (k > 0) {
    // The two-fault modes take the first faulted operation as well as k.
    if (at.failedFirst > 0) {
      faulty.inject(at.fault, at.failedFirst, k);
    } else {
      faulty.inject(at.fault, k);
    }
    if (at.stop || at.act) {
      // The callback counts started operations and acts only on the k-th one. act receives the
      // underlying folder, so its changes bypass the fault and the log.
      faulty.watch([&](const std::string& operation) {
        if (++seen != k) return;
        if (at.stop) stop = 1;
        if (at.act) at.act(*folder, operation);
      });
    }
  }
  step.run = run ? run(&faulty, runOptions) : runToolIn(&faulty, runOptions);
  step.log = faulty.log();
  step.bytesWritten = faulty.bytesWritten();
  return step;
}

std::vector<std::string> operationsOf(const MemEnv& start, const RunOptions& options,
                                      const AtOperation& at, int k) {
  // A copy, so that start stays the same for every call.
  MemEnv folder = start;
  return runStruckAt(&folder, at, k, options).log;
}

int operationNumber(const std::vector<std::string>& log, const std::string& operation,
                    int occurrence) {
  int seen = 0;
  for (size_t i = 0; i < log.size(); ++i) {
    // Returns a 1-based number, or 0 if there are fewer occurrences. For example, ["open a",
    // "write", "open a"] with occurrence 2 gives 3.
    if (log[i] == operation && ++seen == occurrence) return static_cast<int>(i) + 1;
  }
  return 0;
}

std::string describeStrike(const AtOperation& at, const WalkStep& step) {
  const std::string op = step.op(step.at);
  const std::string k = "operation " + std::to_string(step.at) + " (" +
                        (op.empty() ? std::string("after the run's end") : op) + ")";
  const std::string failedFirst = "operation " + std::to_string(at.failedFirst) + " failed, then ";
  std::string what;
  switch (at.fault) {
    // For example, k = 3 with the log entry "rename x y" and a stop gives "a stop as operation 3
    // (rename x y) starts".
    case FaultEnv::Mode::kNone: what = (at.stop ? "a stop as " : "at ") + k; break;
    case FaultEnv::Mode::kFailOne: what = k + " failed"; break;
    case FaultEnv::Mode::kShortRead: what = k + " cut short"; break;
    case FaultEnv::Mode::kCrash: what = "killed at " + k; break;
    case FaultEnv::Mode::kDiskFull: what = "the disk full from " + k; break;
    case FaultEnv::Mode::kDiskFailsFrom: what = "the disk failing from " + k; break;
    case FaultEnv::Mode::kFailThenCrash: what = failedFirst + "killed at " + k; break;
    case FaultEnv::Mode::kFailTwo: what = failedFirst + k + " failed too"; break;
  }
  if (at.stop) what += at.fault == FaultEnv::Mode::kNone ? " starts" : ", and a stop as it starts";
  return what;
}

void walkOperations(const MemEnv& start, const Walk& walk, const WalkCheck& check) {
  const AtOperation& at = walk.at;
  // By default the walk starts just after the first fault: a first fault at 2 means strikes from
  // 3. With no first fault, it starts at 1.
  const int first = walk.first > 0 ? walk.first : at.failedFirst + 1;
  int last = walk.last;
  if (last == 0) {
    // The run as it goes when nothing is done at k: with its first fault, if it has one.
    MemEnv folder = start;
    // With a first fault, the length comes from a run that fails only that operation, since the
    // struck runs never go further than it lets them.
    const WalkStep whole = at.failedFirst > 0
                               ? runStruckAt(&folder, faultAt(FaultEnv::Mode::kFailOne),
                                             at.failedFirst, walk.options, walk.run)
                               : runStruckAt(&folder, AtOperation(), 0, walk.options, walk.run);
    last = static_cast<int>(whole.log.size());
  }
  // One extra k past the last operation strikes nothing that exists, which tests a run whose end
  // is reached untouched.
  if (walk.pastTheEnd) ++last;
  for (int k = first; k <= last; ++k) {
    // Each k starts from a fresh copy, and check sees the folder exactly as that run left it.
    MemEnv folder = start;
    const WalkStep step = runStruckAt(&folder, at, k, walk.options, walk.run);
    SCOPED_TRACE(describeStrike(at, step));
    check(step, folder);
    // Stops at the first fatal failure, so one broken step does not repeat its failure for every
    // later k.
    if (::testing::Test::HasFatalFailure()) return;
  }
}

}  // namespace statics_clean
