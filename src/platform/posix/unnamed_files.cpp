#include "platform/posix/unnamed_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/interrupted_calls.h"

namespace platform {

int OpenUnnamed(const std::string& folder, mode_t mode) {
  const std::string where = folder.empty() ? "." : folder;
  int fd = RetryInterrupted(
      [&] { return ::open(where.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC | O_NOCTTY, mode); });
  if (fd < 0 && (errno == EISDIR || errno == EINVAL)) errno = EOPNOTSUPP;
  return fd;
}

bool LinkUnnamed(int fd, const std::string& path) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (RetryInterrupted([&] {
        return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW);
      }) == 0) {
    return true;
  }
  if (errno != ENOENT) return false;
  // No /proc: the privileged way.
  return RetryInterrupted(
             [&] { return ::linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH); }) == 0;
}

}  // namespace platform
