// The reads of an open file descriptor that the input file and the standard input share. Every
// failure is an IoError; an interruption is retried, never reported.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <optional>

#include "platform/errno_codes.h"
#include "platform/file_system.h"
#include "platform/posix/interrupted_calls.h"

namespace platform {

// Up to `size` bytes from `offset`, leaving the descriptor's position alone.
inline std::size_t ReadAtOffset(int fd, unsigned long long offset, char* buffer, std::size_t size) {
  const ssize_t got =
      RetryInterrupted([&] { return ::pread(fd, buffer, size, static_cast<off_t>(offset)); });
  if (got < 0) throw IoErrorFromErrno(errno);
  return static_cast<std::size_t>(got);
}

// The next bytes, 0 at the end, or nothing when a descriptor that does not block has none yet.
inline std::optional<std::size_t> ReadNow(int fd, char* buffer, std::size_t size) {
  const ssize_t got = RetryInterrupted([&] { return ::read(fd, buffer, size); });
  if (got >= 0) return static_cast<std::size_t>(got);
  if (errno == EAGAIN || errno == EWOULDBLOCK) return std::nullopt;
  throw IoErrorFromErrno(errno);
}

inline FileIdentity IdentityOf(int fd) {
  struct stat info {};
  ::fstat(fd, &info);
  return {static_cast<unsigned long long>(info.st_dev),
          static_cast<unsigned long long>(info.st_ino)};
}

}  // namespace platform
