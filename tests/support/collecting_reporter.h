// A Reporter that keeps each warning as the user reads it, "FILE: what".

#ifndef STATICS_CLEAN_TESTS_SUPPORT_COLLECTING_REPORTER_H_
#define STATICS_CLEAN_TESTS_SUPPORT_COLLECTING_REPORTER_H_

#include <string>
#include <vector>

#include "util/reporter.h"

namespace statics_clean {

class CollectingReporter : public Reporter {
 public:
  void warning(const std::string& file, const std::string& what) override {
    warnings.push_back(file + ": " + what);
  }
  std::vector<std::string> warnings;
};

}  // namespace statics_clean

#endif  // STATICS_CLEAN_TESTS_SUPPORT_COLLECTING_REPORTER_H_
