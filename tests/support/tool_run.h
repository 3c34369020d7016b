// Running the tool in-process, as the executable does, with its output captured.

#ifndef STATICS_CLEAN_TESTS_SUPPORT_TOOL_RUN_H_
#define STATICS_CLEAN_TESTS_SUPPORT_TOOL_RUN_H_

#include <csignal>
#include <cstddef>
#include <cstdio>
#include <string>

#include "support/run_result.h"
#include "tool.h"
#include "util/env.h"

namespace statics_clean {

// A stdio stream on a scratch file of its own, removed when the object goes. (The C library's
// tmpfile() is not used: on Windows it names its files from a per-process counter, so tests
// running side by side would share them.)
class ScratchStream {
 public:
  ScratchStream();
  ~ScratchStream();
  ScratchStream(const ScratchStream&) = delete;
  ScratchStream& operator=(const ScratchStream&) = delete;
  std::FILE* get() const { return file_; }
  const std::string& path() const { return path_; }
  // Everything written so far.
  std::string contents();

 private:
  std::string path_;
  std::FILE* file_ = nullptr;
};

// How runToolIn runs the tool: in which folder, with which sizes of the pass's buffers, and how
// long it waits for a file another program holds. They are the executable's unless a test makes
// them small, so that a small pair takes several reads and writes, or a wait ends soon.
struct RunOptions {
  std::string folder = ".";
  size_t readBufferSize = ToolContext().readBufferSize;
  size_t writeBufferSize = ToolContext().writeBufferSize;
  // The stop request the run polls, as the executable's signal handlers set it; may be null.
  const volatile std::sig_atomic_t* interrupted = nullptr;
  // How long the run waits for another program to let go of one of its files.
  HoldWait holdWait = HoldWait();
  // What findMapFiles found in the folder: OK, the folder of the map files, unless a test says.
  Status mapFiles = Status::OK();
};

// Runs the tool in env, as the executable does, with its output captured.
RunResult runToolIn(Env* env, const RunOptions& options = RunOptions());

}  // namespace statics_clean

#endif  // STATICS_CLEAN_TESTS_SUPPORT_TOOL_RUN_H_
