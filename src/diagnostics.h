// Diagnostics: the tool's lines on standard error, as Console is its lines on standard output.
//
// Every warning and every error is one line in one form,
//   "statics-clean: FILE: what went wrong"
// or "statics-clean: what went wrong" when no one file is concerned, where FILE is the file as
// the user named it (see FileNames). The line is built here and nowhere else; the steps of a run
// say only the file and what happened, as a Status or through the Reporter, and what a Status
// comes to in words is made at the edge too (wording.h).

#ifndef STATICS_CLEAN_DIAGNOSTICS_H_
#define STATICS_CLEAN_DIAGNOSTICS_H_

#include <csignal>
#include <cstdio>
#include <string>

#include "util/env.h"
#include "util/reporter.h"
#include "util/status.h"

namespace statics_clean {

extern const char kProgramName[];  // "statics-clean"

// The line, with its line end.
std::string diagnosticLine(const std::string& file, const std::string& what);
// The line of a failure as the system gave it: its file and its reason, with nothing the tool
// makes of it. REQUIRES: !failure.ok().
std::string diagnosticLine(const Status& failure);

// One run's standard error. Each line is written out at once, after what the run printed on
// standard output before it.
//
// Once the run's stop request is set, a line is written only if err can take it without waiting
// (Env::canWriteAtOnce), and is dropped otherwise: a reader that has stopped reading (a pipe no one
// empties) would keep the stopped run, and its lock, there for ever. The exit status still tells.
class Diagnostics : public Reporter {
 public:
  // stopRequested: the run's stop request, or null.
  Diagnostics(Env* env, std::FILE* err, const volatile std::sig_atomic_t* stopRequested = nullptr)
      : env_(env), err_(err), stopRequested_(stopRequested) {}

  void warning(const std::string& file, const std::string& what) override;
  // The line of the error the run ends with.
  void error(const std::string& file, const std::string& what) { warning(file, what); }
  // The line of what, for when memory has run out: built and written without allocating.
  void withoutAllocating(const char* what);

 private:
  bool mayWrite() {
    return stopRequested_ == nullptr || !*stopRequested_ || env_->canWriteAtOnce(err_);
  }

  Env* env_;
  std::FILE* err_;
  const volatile std::sig_atomic_t* stopRequested_;
};

}  // namespace statics_clean

#endif  // STATICS_CLEAN_DIAGNOSTICS_H_
