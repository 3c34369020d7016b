/*
 * Renders a Status as one line of text: "OK", the bare reason, or "FILE: reason".
 */
#include "util/status.h"

namespace statics_clean {

std::string Status::ToString() const {
  if (ok()) return "OK";
  // A failure that concerns no one file shows its reason alone, with no leading ": ".
  if (file().empty()) return reason();
  return file() + ": " + reason();
}

}  // namespace statics_clean
