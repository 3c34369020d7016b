// Walks over the file operations of a run.
//
// A run of the tool on a folder in memory makes a known sequence of file operations. A walk runs
// it once as it is, to learn that sequence, then once more for each operation k in turn, on a
// fresh copy of the same folder, doing something to the run as k starts: failing k (or k and all
// after it, as a killed process; reading it short; filling the disk from it on), raising the
// run's stop request, or an action of the test's own, such as starting a second run in the
// folder. Each run, and the folder it left, goes to the test's check within a trace that says
// where the run was struck, so that a failure names the operation.

#ifndef STATICS_CLEAN_TESTS_SUPPORT_OPERATION_WALK_H_
#define STATICS_CLEAN_TESTS_SUPPORT_OPERATION_WALK_H_

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "support/fault_env.h"
#include "support/mem_env.h"
#include "support/run_result.h"
#include "support/tool_run.h"

namespace statics_clean {

// What a walk does to a run at its operation k: any of a fault, a stop request and an action of
// the test's own. The request and the action come as k starts; then k is carried out, or faulted.
struct AtOperation {
  // The fault put at k. In the modes of two faults (kFailThenCrash, kFailTwo) k is the second, and
  // failedFirst the first, which the walk starts after.
  FaultEnv::Mode fault = FaultEnv::Mode::kNone;
  int failedFirst = 0;
  // Raises the run's stop request as k starts, as a signal handler raises it: k itself is carried
  // out, and the run sees the request when it next looks.
  bool stop = false;
  // Called as k starts, with the run's folder and k's description.
  std::function<void(MemEnv& folder, const std::string& operation)> act;
};

// The usual things to do at k.
AtOperation faultAt(FaultEnv::Mode fault, int failedFirst = 0);
AtOperation stopAt();
AtOperation actAt(std::function<void(MemEnv& folder, const std::string& operation)> act);

// One run of a walk: the operation k it was struck at, the operations it made, what it printed.
struct WalkStep {
  int at = 0;
  std::vector<std::string> log;  // as FaultEnv logs them, k's included
  uint64_t bytesWritten = 0;     // appended to files, in all
  RunResult run;

  // Operation n of the run, counted from 1; "" where the run made none.
  std::string op(int n) const;
  // False when the run ended before operation k: nothing was done to it.
  bool reached() const { return at >= 1 && at <= static_cast<int>(log.size()); }
};

// How each run of a walk is made: the tool run in-process on env, with options (whose
// `interrupted` is the walk's own stop request, or null). runToolIn unless a test sets its own,
// to give the run streams it has set up, say.
using RunWith = std::function<RunResult(Env* env, const RunOptions& options)>;

// A walk over the operations first to last: what is done at each, and how the tool is run.
struct Walk {
  AtOperation at;
  RunOptions options = RunOptions();
  // 0: the first operation, or with at.failedFirst the one after it.
  int first = 0;
  // 0: the last operation of a run with nothing done to it (but at.failedFirst failed).
  int last = 0;
  // And once more past the last: nothing is done at k (at.failedFirst still fails), and the
  // folder the run leaves at its end is checked as any other (a power cut after the run, say).
  bool pastTheEnd = false;
  RunWith run = nullptr;
};

using WalkCheck = std::function<void(const WalkStep& step, MemEnv& folder)>;

// Runs the tool on a copy of start once for each operation k of walk, with walk.at done at k, and
// hands each run and the folder it left to check, within a trace of where it was struck. Stops at
// the first fatal failure: the later runs would only repeat it.
void walkOperations(const MemEnv& start, const Walk& walk, const WalkCheck& check);

// One run of the tool on folder with at done at its operation k. Nothing is done when k is 0, not
// even at.failedFirst: the run as it is.
WalkStep runStruckAt(MemEnv* folder, const AtOperation& at, int k,
                     const RunOptions& options = RunOptions(), const RunWith& run = nullptr);

// The operations a run on a copy of start makes, with at done at its operation k (as
// runStruckAt).
std::vector<std::string> operationsOf(const MemEnv& start, const RunOptions& options = RunOptions(),
                                      const AtOperation& at = AtOperation(), int k = 0);

// The number, from 1, of the occurrence-th operation of log described as operation; 0 if none.
int operationNumber(const std::vector<std::string>& log, const std::string& operation,
                    int occurrence = 1);

// Where the run was struck, as the walk's trace says it: "operation 12 (sync x) failed", "killed
// at operation 12 (sync x)", "a stop as operation 12 (sync x) starts", ...
std::string describeStrike(const AtOperation& at, const WalkStep& step);

}  // namespace statics_clean

#endif  // STATICS_CLEAN_TESTS_SUPPORT_OPERATION_WALK_H_
