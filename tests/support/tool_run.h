// Running the tool in-process, as the executable does, with its output captured.

#ifndef STATICS_CLEAN_TESTS_SUPPORT_TOOL_RUN_H_
#define STATICS_CLEAN_TESTS_SUPPORT_TOOL_RUN_H_

#include <cstdio>
#include <string>

#include "support/run_result.h"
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

// Runs the tool in folder of env, as the executable does, with its output captured.
RunResult runToolIn(Env* env, const std::string& folder = ".");

}  // namespace statics_clean

#endif  // STATICS_CLEAN_TESTS_SUPPORT_TOOL_RUN_H_
