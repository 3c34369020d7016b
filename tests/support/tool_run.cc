#include "support/tool_run.h"

#include <cstdlib>
#include <filesystem>
#include <random>

#include "tool.h"

namespace statics_clean {

namespace {

// On Windows, not inherited ("N"): a program that a test starts while the stream is open (a holder
// of a file, in the middle of a run) would keep it open after the stream is closed, and its
// removal would fail, leaving the file behind.
#ifdef _WIN32
const char kMode[] = "w+bN";
#else
const char kMode[] = "w+b";
#endif

}  // namespace

ScratchStream::ScratchStream() {
  std::random_device rd;
  for (int tries = 0; file_ == nullptr && tries < 100; ++tries) {
    std::filesystem::path p =
        std::filesystem::temp_directory_path() /
        ("statics-clean-scratch-" + std::to_string(rd()) + "-" + std::to_string(rd()));
    path_ = p.string();
    if (!std::filesystem::exists(p)) file_ = std::fopen(path_.c_str(), kMode);
  }
  if (file_ == nullptr) std::abort();
}

ScratchStream::~ScratchStream() {
  std::fclose(file_);
  std::remove(path_.c_str());
}

std::string ScratchStream::contents() {
  std::fflush(file_);
  std::rewind(file_);
  std::string text;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, file_)) > 0) text.append(buf, n);
  std::fseek(file_, 0, SEEK_END);
  return text;
}

RunResult runToolIn(Env* env, const RunOptions& options) {
  ScratchStream out;
  ScratchStream err;
  ToolContext context;
  context.env = env;
  context.folder = options.folder;
  context.readBufferSize = options.readBufferSize;
  context.writeBufferSize = options.writeBufferSize;
  context.interrupted = options.interrupted;
  context.holdWait = options.holdWait;
  context.mapFiles = options.mapFiles;
  context.out = out.get();
  context.err = err.get();
  RunResult run;
  run.exitStatus = runTool(context);
  run.out = out.contents();
  run.err = err.contents();
  return run;
}

}  // namespace statics_clean
