#include "platform/standard_output.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/errno_codes.h"
#include "platform/posix/interrupted_calls.h"

namespace platform {

namespace {

// What a pipe may hold at most without privileges (Linux's default pipe-max-size): the cut
// lines come a block of up to a mebibyte at a time, which the default 64 KiB would take in
// sixteen turns of writer and reader.
constexpr int kPipeCapacity = 1 << 20;

int DescriptorOf(StandardStream stream) {
  return stream == StandardStream::kOutput ? STDOUT_FILENO : STDERR_FILENO;
}

void WidenPipe(int fd) {
#ifdef F_SETPIPE_SZ
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISFIFO(info.st_mode) &&
      ::fcntl(fd, F_GETPIPE_SZ) < kPipeCapacity) {
    // Where the system refuses, the pipe stays as it was, and only slower.
    ::fcntl(fd, F_SETPIPE_SZ, kPipeCapacity);
  }
#else
  (void)fd;
#endif
}

}  // namespace

void WriteStandard(StandardStream stream, std::string_view bytes) {
  const int fd = DescriptorOf(stream);
  static const bool widened = (WidenPipe(STDOUT_FILENO), true);
  (void)widened;
  while (!bytes.empty()) {
    ssize_t wrote = RetryInterrupted([&] { return ::write(fd, bytes.data(), bytes.size()); });
    if (wrote >= 0) {
      bytes.remove_prefix(static_cast<std::size_t>(wrote));
      continue;
    }
    // EPIPE comes only where SIGPIPE, which ends a filter whose reader has gone, is ignored:
    // then the failure is told as any other, as cat tells it.
    if (errno != EAGAIN && errno != EWOULDBLOCK) throw IoErrorFromErrno(errno);
    // An output someone else made non-blocking is waited for, not reported.
    pollfd waitFor{fd, POLLOUT, 0};
    RetryInterrupted([&] { return ::poll(&waitFor, 1, -1); });
  }
}

bool SystemEndsLinesInCrLf() { return false; }

bool IsTerminal(StandardStream stream) { return ::isatty(DescriptorOf(stream)) == 1; }

std::optional<std::size_t> TerminalColumns(StandardStream stream) {
  winsize size{};
  if (::ioctl(DescriptorOf(stream), TIOCGWINSZ, &size) != 0 || size.ws_col == 0) {
    return std::nullopt;
  }
  return size.ws_col;
}

bool StandardStreamsShareFile() {
  struct stat output {};
  struct stat error {};
  if (::fstat(STDOUT_FILENO, &output) != 0 || ::fstat(STDERR_FILENO, &error) != 0) return false;
  return output.st_dev == error.st_dev && output.st_ino == error.st_ino &&
         output.st_rdev == error.st_rdev;
}

}  // namespace platform
