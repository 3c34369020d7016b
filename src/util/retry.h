// retryWhileInterrupted: a system call that a signal may cut short, made again until it is not.
//
// The tool's stop requests are caught without SA_RESTART, so that a write to a console no one
// reads returns and the run can look at its flag. Every other call that may wait (a sync, a read
// or a write of a file, a rename on a network file system) is not meant to be cut short by them:
// it is made through this, and the run then sees the stop where it looks at its flag.

#ifndef STATICS_CLEAN_UTIL_RETRY_H_
#define STATICS_CLEAN_UTIL_RETRY_H_

#include <cerrno>

namespace statics_clean {

// Calls call() until it returns anything but a failure (a negative value) with errno EINTR, and
// returns that, errno as the last call left it. Allocates nothing.
template <typename Call>
auto retryWhileInterrupted(Call call) -> decltype(call()) {
  for (;;) {
    const auto result = call();
    if (!(result < 0 && errno == EINTR)) return result;
  }
}

}  // namespace statics_clean

#endif  // STATICS_CLEAN_UTIL_RETRY_H_
