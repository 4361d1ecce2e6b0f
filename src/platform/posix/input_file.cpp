#include "platform/input_file.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/errno_codes.h"
#include "platform/posix/descriptor_reads.h"
#include "platform/posix/interrupted_calls.h"

namespace platform {

namespace {

// How long a read of a pipe waits in poll before it reads again, which also finds a writer gone
// that poll did not tell of.
constexpr std::chrono::milliseconds kPipeReadSlice{100};

}  // namespace

InputFile::InputFile(const std::string& path) {
  // Not blocking: opening a pipe for reading would otherwise wait for a writer for good.
  fd_ = RetryInterrupted(
      [&] { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK); });
  if (fd_ < 0) throw IoErrorFromErrno(errno);
  struct stat info {};
  if (::fstat(fd_, &info) != 0) {
    int error = errno;
    ::close(fd_);
    throw IoErrorFromErrno(error);
  }
  if (S_ISDIR(info.st_mode)) {
    ::close(fd_);
    throw IoErrorFromErrno(EISDIR);
  }
  if (S_ISFIFO(info.st_mode)) {
    // A pipe stays non-blocking, so that a read tells a writer that is there but brings nothing
    // (it would wait) from no writer at all, and so that waiting for a writer to come, as `cat`
    // does in its open, can still be stopped. Reads wait in poll instead.
    pipe_ = true;
  } else if (int flags = ::fcntl(fd_, F_GETFL); flags >= 0) {
    ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
  }
  ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
}

InputFile::~InputFile() {
  if (fd_ >= 0) ::close(fd_);
}

std::size_t InputFile::Read(char* buffer, std::size_t size) {
  for (;;) {
    if (std::optional<std::size_t> got = ReadWithin(buffer, size, kPipeReadSlice)) return *got;
  }
}

std::size_t InputFile::ReadAt(unsigned long long offset, char* buffer, std::size_t size) {
  return ReadAtOffset(fd_, offset, buffer, size);
}

std::optional<std::size_t> InputFile::ReadWithin(char* buffer, std::size_t size,
                                                 std::chrono::milliseconds limit) {
  // A pipe's next bytes, or nothing when it has a writer but no bytes yet, or no writer yet.
  if (std::optional<std::size_t> got = ReadPipe(buffer, size)) return got;
  // Whatever poll says, the read after it tells: poll is never woken by a pipe that has had no
  // writer since it was opened, and may wake with nothing to read.
  pollfd waitFor{fd_, POLLIN, 0};
  const int timeout = static_cast<int>(limit.count());
  RetryInterrupted([&] { return ::poll(&waitFor, 1, timeout); });
  return ReadPipe(buffer, size);
}

std::optional<std::size_t> InputFile::ReadPipe(char* buffer, std::size_t size) {
  const std::optional<std::size_t> got = ReadNow(fd_, buffer, size);
  if (!pipe_ || writerCame_) return got;
  // Bytes, or none yet from a writer that is there.
  if (!got || *got > 0) {
    writerCame_ = true;
    return got;
  }
  // No writer now: the end only where one has come since the open and gone again, which the
  // system tells (as a hang-up) from a pipe that no writer has opened yet, which is waited for.
  pollfd hungUp{fd_, POLLIN, 0};
  if (RetryInterrupted([&] { return ::poll(&hungUp, 1, 0); }) <= 0 ||
      (hungUp.revents & POLLHUP) == 0) {
    return std::nullopt;
  }
  writerCame_ = true;
  // Bytes a writer brought just before it went come before its end.
  return ReadNow(fd_, buffer, size);
}

std::optional<unsigned long long> InputFile::Length() const {
  struct stat info {};
  if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return static_cast<unsigned long long>(info.st_size);
}

FileIdentity InputFile::Identity() const { return IdentityOf(fd_); }

void InputFile::Close() noexcept {
  // A file that was only read has nothing a failing close could lose: every byte the run used has
  // already arrived, so the failure is not the run's.
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace platform
