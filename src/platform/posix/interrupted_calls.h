// System calls of the file layer, repeated while the system answers that a signal interrupted them
// (EINTR), so that an interruption is never reported as a failure. Close is not among them: on
// Linux a close that answers EINTR has closed the file, and closing it again could close another
// one.
#pragma once

#include <cerrno>

namespace platform {

// Calls `call` until it returns anything but -1 with errno EINTR, and returns that.
template <class Call>
auto RetryInterrupted(Call call) {
  for (;;) {
    auto result = call();
    if (result != -1 || errno != EINTR) return result;
  }
}

}  // namespace platform
