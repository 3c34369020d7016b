/*
 * Gives Env's default decodeAnsi, for a platform with no ANSI code page.
 */
#include "util/env.h"

namespace statics_clean {

// Returns false and leaves *chars untouched; POSIX and most test Envs keep this.
bool Env::decodeAnsi(const std::string&, std::u32string*) { return false; }

}  // namespace statics_clean
