// Diagnostics: which of a run's lines reach standard error once the run was asked to stop.

#include "diagnostics.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "support/mem_env.h"
#include "support/tool_run.h"

namespace statics_clean {
namespace {

TEST(Diagnostics, AfterAStopALineGoesOutOnlyIfStandardErrorTakesItAtOnce) {
  struct Case {
    bool stopped;
    bool atOnce;  // what canWriteAtOnce says
    bool written;
  };
  const Case cases[] = {
      {false, true, true},
      // Before a stop, a line waits for its reader, as any program's does.
      {false, false, true},
      {true, true, true},
      // A stopped run does not wait for a reader that has stopped reading: the line is dropped.
      {true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.stopped ? "stopped" : "not stopped") +
                 (c.atOnce ? ", takes a line at once" : ", would wait"));
    MemEnv env;
    env.writeAtOnce = c.atOnce;
    ScratchStream err;
    volatile std::sig_atomic_t stop = c.stopped ? 1 : 0;
    Diagnostics diagnostics(&env, err.get(), &stop);
    diagnostics.warning("todelete.txt:2", "a warning");
    diagnostics.withoutAllocating("not enough memory");
    EXPECT_EQ(err.contents(), c.written ? "statics-clean: todelete.txt:2: a warning\n"
                                          "statics-clean: not enough memory\n"
                                        : "");
  }
}

}  // namespace
}  // namespace statics_clean
