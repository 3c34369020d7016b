// runTool: one run of the tool, as the executable makes it, with its surroundings passed in.
//
// The run is this sequence, each step given what the steps before it made: it takes the folder's
// run lock (run_lock.h), recovers what an earlier run left (folder_state.h), loads the
// DeletionList from "todelete.txt", makes the new pair (makeNewPair: the pass reads the inputs,
// the commit begins the pair, the pass writes the two files the commit gives it, and the commit
// puts them in place), prints the count, and says what the map showed of the list
// (list_findings.h). It reports on err every warning and the error that ended the run, each as
// "statics-clean: FILE: what". A run that finds the lock held does nothing else and says so. The
// lock's file is removed when the run is done. In a folder that is not the map folder
// (run_folder.h) the run creates nothing, not its lock: it reads the list, as every run does, and
// ends as a run ends whose index is missing, naming the folder it looked in. The executable passes
// the real Env, the working folder it has chosen and entered (".", and what findMapFiles found
// there), stdout and stderr; tests pass their own.
//
// Returns the exit status: 0 when the new pair was written and is on disk to stay, 1 when it was
// not.

#ifndef STATICS_CLEAN_TOOL_H_
#define STATICS_CLEAN_TOOL_H_

#include <csignal>
#include <cstddef>
#include <cstdio>
#include <string>

#include "commit/hold_wait.h"
#include "commit/outcomes.h"
#include "file_names.h"
#include "statics/clean_statics.h"
#include "util/env.h"

namespace statics_clean {

struct ToolContext {
  Env* env = nullptr;
  std::string folder = ".";
  // OK when folder is the map folder; else what findMapFiles found: the index's kNotFound.
  Status mapFiles;
  std::FILE* out = nullptr;  // the tool's own lines
  std::FILE* err = nullptr;  // warnings and errors
  const volatile std::sig_atomic_t* interrupted = nullptr;
  // The pass's read and write buffers; tests make them small, so that a small pair reaches
  // their edges.
  size_t readBufferSize = kPassBufferSize;
  size_t writeBufferSize = kPassBufferSize;
  // How long an operation on one of the tool's files waits for another program to let go of it;
  // tests make it short.
  HoldWait holdWait;
};

// REQUIRES: env, out and err are not null.
int runTool(const ToolContext& context);

// The run's step that makes the new pair, in this order: the pass reads and checks the inputs
// (readPassInputs), the commit begins the pair's replacement (OutputPair::begin), the pass writes
// the new data file and then the new index that the commit creates for it, and the commit puts
// the pair in place. When it returns ok, the new pair is in place and on disk to stay, and
// *leftBehind names a file of the run's own that could not be removed then (else it is ok), for
// the caller to warn of once the count is out. On failure, memory that ran out among them
// (kOutOfMemory), *left says what became of the pair.
// REQUIRES: options as the pass's steps require them (clean_statics.h); the caller holds the run
// lock of names.folder and has recovered the folder (recoverOutputPair), so that the pair's names
// hold nothing but an earlier pair.
Status makeNewPair(const FileNames& names, const CleanOptions& options, CleanSummary* summary,
                   PairOutcome* left, Status* leftBehind);

}  // namespace statics_clean

#endif  // STATICS_CLEAN_TOOL_H_
