// What one run of the tool gave: its exit status and everything it printed.

#ifndef STATICS_CLEAN_TESTS_SUPPORT_RUN_RESULT_H_
#define STATICS_CLEAN_TESTS_SUPPORT_RUN_RESULT_H_

#include <string>

namespace statics_clean {

struct RunResult {
  int exitStatus = -1;  // -1 when a process did not exit normally
  std::string out;      // standard output, byte for byte
  std::string err;      // standard error, byte for byte
};

}  // namespace statics_clean

#endif  // STATICS_CLEAN_TESTS_SUPPORT_RUN_RESULT_H_
