/*
 * Builds each standard-error line as "statics-clean: FILE: what", leaving out "FILE: " when the
 * file is empty, and writes warnings through Env, or fixed text straight to err.
 */
#include "diagnostics.h"

namespace statics_clean {

const char kProgramName[] = "statics-clean";

std::string diagnosticLine(const std::string& file, const std::string& what) {
  std::string line = std::string(kProgramName) + ": ";
  if (!file.empty()) line += file + ": ";
  return line + what + "\n";
}

std::string diagnosticLine(const Status& failure) {
  return diagnosticLine(failure.file(), failure.reason());
}

void Diagnostics::warning(const std::string& file, const std::string& what) {
  if (mayWrite()) env_->writeText(err_, diagnosticLine(file, what));
}

void Diagnostics::withoutAllocating(const char* what) {
  if (!mayWrite()) return;
  // fprintf with fixed C strings builds no std::string, so this still works when memory has run
  // out.
  std::fprintf(err_, "%s: %s\n", kProgramName, what);
  std::fflush(err_);
}

}  // namespace statics_clean
