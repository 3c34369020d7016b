// Console: the tool's own lines on standard output, and nothing else, byte for byte.
//
//   "\rNN.NN %"          for each entry the pass reports: a carriage return, the share of
//                        entries before it with two decimals, a space and a percent sign, no
//                        newline, so that on a terminal each overwrites the one before;
//   "\r100.00 %\n"       once the entries are done;
//   "N items deleted!\n" once the new pair is in place and on disk.
// On a terminal each line is flushed as it is printed, so that the percentage moves while the
// pass runs; elsewhere the output is buffered as usual.
//
// A console that cannot be written (a pipe whose reader has gone, a full disk under a redirected
// output) does not stop the run: the pair is what the run is for. Nothing more is written to it
// then, and flush() tells why, for the driver to say once the run is over.
//
// Once the run's stop request is set, nothing more is written either: a line put into the stream's
// buffer may make the C library write the buffer out, and a write to a pipe no one reads would keep
// the stopped run, and its lock, there for ever, since the request that could have cut it short
// has come and gone. What the buffer holds then is the driver's to discard. The one exception is
// the newline that ends a standing progress line on a terminal, written only when the terminal
// takes it at once (Env::canWriteAtOnce), so that the run's last words start a line of their own.

#ifndef STATICS_CLEAN_CONSOLE_H_
#define STATICS_CLEAN_CONSOLE_H_

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <string>

#include "statics/pass_progress.h"
#include "util/env.h"

namespace statics_clean {

class Console : public PassProgress {
 public:
  // stopRequested: the run's stop request, or null.
  Console(Env* env, std::FILE* out, const volatile std::sig_atomic_t* stopRequested = nullptr)
      : env_(env), out_(out), terminal_(env->isTerminal(out)), stopRequested_(stopRequested) {}

  // The lines are printed without allocating: the count is printed after the new pair is in
  // place, where running out of memory must not turn a finished run into a failed one.
  void atEntry(uint64_t entry, uint64_t entryCount) override;
  void entriesDone() override;
  // The new pair is in place and on disk to stay; deleted records were left out.
  void pairWritten(int64_t deleted);

  // Ends a progress line that stands without its newline on a terminal, so that a message after
  // it starts a line of its own. (Redirected, the output gets no byte it would not have had.)
  void endLine();

  // Writes out what is buffered, so that the count comes before the warnings that follow it,
  // also when both streams go to one file. Returns the errno of the first write that failed, or 0.
  // Writes nothing once a stop was requested.
  int flush();

 private:
  bool stopped() const { return stopRequested_ != nullptr && *stopRequested_; }
  bool flushIfTerminal() { return !terminal_ || std::fflush(out_) == 0; }
  // Notes the first failed write, with its reason; a stream's error may also stand from a write
  // the C library made on its own, to empty its buffer.
  void check(bool wrote);

  Env* env_;
  std::FILE* out_;
  bool terminal_;  // out_ is a terminal, whose lines are shown at once
  const volatile std::sig_atomic_t* stopRequested_;
  bool lineOpen_ = false;  // a progress line without its newline stands on the console
  int error_ = 0;          // the errno of the first write that failed, else 0
};

constexpr int kPercentTextSize = 24;

// Formats value with exactly two decimals, rounding half up from its decimal form of 17
// significant digits: 78.125 gives "78.13", 0.285 (0.28499999999999998) gives "0.28".
// The C library's "%.2f" rounds the exact binary value, and ties to even, so it is not used.
// Writes the text and a terminating zero to buf, and allocates nothing, so that progress costs
// no allocation. REQUIRES: 0 <= value < 1e15.
void formatPercent(double value, char (&buf)[kPercentTextSize]);
std::string formatPercent(double value);

}  // namespace statics_clean

#endif  // STATICS_CLEAN_CONSOLE_H_
