#include "tool.h"

#include <cstdint>
#include <cstdio>
#include <new>

#include "commit/folder_state.h"
#include "commit/hold_wait.h"
#include "commit/outcomes.h"
#include "commit/output_pair.h"
#include "commit/run_lock.h"
#include "console.h"
#include "deletion_list/deletion_list.h"
#include "deletion_list/load_deletion_list.h"
#include "diagnostics.h"
#include "file_names.h"
#include "list_findings.h"
#include "statics/clean_statics.h"
#include "util/reporter.h"
#include "util/status.h"
#include "wording.h"

namespace statics_clean {

namespace {

// The missing list, s, as the run warns of it. Windows hides known extensions, so that a list
// made there as "todelete.txt" is often saved as "todelete.txt.txt", and one made as "todelete"
// is not named ".txt": either is named when it is there, for the warning to point out (in words
// that fit a line of 120 columns).
Status listMissing(Env* env, const FileNames& names, const Status& s) {
  const std::string name = kListFileName;
  for (const std::string& misnamed : {name + ".txt", name.substr(0, name.rfind('.'))}) {
    std::unique_ptr<ReadableFile> file;
    if (env->openReadable(joinPath(names.folder, misnamed), &file).ok()) {
      return s.found(Status::Finding::kListMissing, misnamed);
    }
  }
  return s.found(Status::Finding::kListMissing);
}

// An input the pass found missing is most often one looked for in the wrong folder (the tool
// double-clicked where it was unpacked): the error says which folder, and what to do.
Status passError(Env* env, const FileNames& names, const Status& s) {
  const bool input = s.file() == names.index || s.file() == names.data;
  if (!input || s.code() != Status::kNotFound) return s;
  return s.found(Status::Finding::kInputMissing, env->fullPath(names.folder));
}

bool stopRequested(const ToolContext& context) {
  return context.interrupted != nullptr && *context.interrupted;
}

// Says that a stop came too late to keep the earlier pair: the run finished putting the new pair
// in place. Built and written without allocating, since the run has succeeded.
void sayStoppedAfterCommit(int64_t deleted, Diagnostics* diagnostics) {
  char line[160];
  std::snprintf(line, sizeof line, "%s%lld%s", kStoppedAfterCommit, static_cast<long long>(deleted),
                " items deleted)");
  diagnostics->withoutAllocating(line);
}

// The steps of a run, under its lock in the map folder. Returns the exit status; *failure is the
// error a failed run ends with, and *left what became of the pair, which the caller says last.
int runSteps(const ToolContext& context, const FileNames& names, Diagnostics* diagnostics,
             Status* failure, PairOutcome* left) {
  Env* env = context.env;
  DeletionList list;

  // What a killed or powerless run left is put right first, before anything is read; a folder
  // that holds what no run leaves ends the run here, with nothing touched. A folder that is not
  // the map folder holds nothing of the tool's.
  Status s;
  if (context.mapFiles.ok()) {
    s = recoverOutputPair(env, names, left);
    if (!s.ok()) {
      *failure = s;
      return 1;
    }
  }

  s = loadDeletionList(env, names.list, &list, diagnostics);
  if (s.code() == Status::kNotFound) {
    diagnostics->warning(s.file(), wording(listMissing(env, names, s), names));
  } else if (!s.ok()) {
    *failure = s;
    return 1;
  } else if (list.empty()) {
    // No item ID found in it: the list gives nothing to delete, as a missing one does.
    diagnostics->warning(
        names.list,
        wording(Status(Status::kNotFound, Status::Finding::kListEmpty, names.list), names));
  }
  // Without the map, the run ends where the pass would fail to open the index.
  if (!context.mapFiles.ok()) {
    *failure = passError(env, names, context.mapFiles);
    return 1;
  }

  CleanOptions options;
  options.env = context.env;
  options.list = &list;
  options.reporter = diagnostics;
  Console console(env, context.out, context.interrupted);
  options.progress = &console;
  options.interrupted = context.interrupted;
  options.readBufferSize = context.readBufferSize;
  options.writeBufferSize = context.writeBufferSize;
  CleanSummary summary;
  Status leftBehind;
  s = makeNewPair(names, options, &summary, left, &leftBehind);
  if (!s.ok()) {
    console.endLine();
    *failure = passError(env, names, s);
    return 1;
  }
  // From here the new pair stands, and the run has succeeded whatever follows: the count is
  // printed without allocating, and a warning that memory runs out for is let go.
  console.pairWritten(summary.deleted);
  if (!leftBehind.ok()) {
    try {
      diagnostics->warning(leftBehind.file(), wording(leftBehind, names));
    } catch (const std::bad_alloc&) {
    }
  }
  // A stop that came once the commit had begun did not undo it: the user, who may think the
  // earlier pair kept, is told. The console printed nothing from the stop on, the count included,
  // and flushes nothing: a stop that cut short a write to a pipe no one reads would wait there
  // again. The stop may also come while the count is being flushed, and cut that write short.
  if (stopRequested(context)) {
    sayStoppedAfterCommit(summary.deleted, diagnostics);
    return 0;
  }
  try {
    // The count is out before the warnings that follow it, also when both streams go to one
    // file. A console that could not be written did not stop the run; its reader learns of the
    // result from the exit status, and the user from this.
    const int consoleError = console.flush();
    if (stopRequested(context)) {
      sayStoppedAfterCommit(summary.deleted, diagnostics);
      return 0;
    }
    if (consoleError != 0) {
      diagnostics->warning("standard output", countNotShown(env->streamError(consoleError)));
    }
    reportListFindings(list, summary, names.list, diagnostics);
  } catch (const std::bad_alloc&) {
    diagnostics->withoutAllocating(kWarningsLost);
  }
  return 0;
}

}  // namespace

Status makeNewPair(const FileNames& names, const CleanOptions& options, CleanSummary* summary,
                   PairOutcome* left, Status* leftBehind) {
  *left = PairOutcome::kNoNewPair;
  *leftBehind = Status::OK();
  try {
    // The replacement abandons, when it is destroyed, what it began and did not commit: the files
    // the pass wrote, declared after it, are closed by then.
    OutputPair pair(options.env, names, options.reporter);
    Status s;
    {
      PassInputs inputs;
      std::unique_ptr<WritableFile> newData;
      std::unique_ptr<WritableFile> newIndex;
      s = readPassInputs(names, options, &inputs);
      if (s.ok()) s = pair.begin();
      if (s.ok()) s = pair.createData(&newData);
      if (s.ok()) s = writeNewData(names, options, &inputs, newData.get(), summary);
      // The new index, created once both data files are closed.
      if (s.ok()) s = pair.createIndex(&newIndex);
      if (s.ok()) s = writeNewIndex(options, inputs, newIndex.get());
    }
    if (!s.ok()) return s;
    return pair.commit(leftBehind, left);
  } catch (const std::bad_alloc&) {
    *left = PairOutcome::kNoNewPair;
    return Status(Status::kOutOfMemory, "", "not enough memory");
  }
}

int runTool(const ToolContext& context) {
  // The run lock is taken before anything else and held until the run's work is done
  // (run_lock.h); in the map folder only, since nothing is created elsewhere. The error a failed
  // run ends with is said last, after the lock's release: it says what became of the pair, and is
  // what the user reads before the window closes.
  Diagnostics diagnostics(context.env, context.err, context.interrupted);
  std::unique_ptr<FileLock> lock;
  int status = 1;
  try {
    const FileNames names(context.folder);
    Status s;
    if (context.mapFiles.ok()) s = takeRunLock(context.env, names, &lock);
    if (!s.ok()) {
      diagnostics.error(s.file(), wording(s, names));
      return 1;
    }
    // From here the run's operations on its own files wait out a brief hold by another program,
    // or until the run is asked to stop.
    HoldWaitingEnv env(context.env, names, context.holdWait, &diagnostics, context.interrupted);
    ToolContext waiting = context;
    waiting.env = &env;
    Status failure;
    PairOutcome left = PairOutcome::kNoNewPair;
    status = runSteps(waiting, names, &diagnostics, &failure, &left);
    if (lock != nullptr) s = releaseRunLock(context.env, names, std::move(lock));
    if (!s.ok()) diagnostics.warning(s.file(), wording(s, names));
    if (!failure.ok()) diagnostics.error(failure.file(), wording(failure, names, left));
  } catch (const std::bad_alloc&) {
    // Each step turns its own allocation failures into a status and removes what it wrote; this
    // catches what is left, such as a message that could not be built. A run whose pair stands
    // (status 0, set once the steps are done) has succeeded all the same.
    diagnostics.withoutAllocating(status == 0 ? kWarningsLost : kOutOfMemoryNoNewPair);
  }
  if (lock != nullptr) {
    try {
      context.env->unlockFile(std::move(lock));
    } catch (const std::bad_alloc&) {
    }
  }
  return status;
}

}  // namespace statics_clean
