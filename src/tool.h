// runTool: one run of the tool, as the executable makes it, with its surroundings passed in.
//
// Takes the folder's run lock, loads the DeletionList from "todelete.txt", runs the cleaning pass,
// and reports on err every warning and the error that ended the run, each as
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

}  // namespace statics_clean

#endif  // STATICS_CLEAN_TOOL_H_
