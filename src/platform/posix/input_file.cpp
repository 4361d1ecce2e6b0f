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

// How long a pipe is given to bring its first bytes: enough for a writer started together with
// the run, short enough that a pipe nobody writes to reads as empty without the run seeming stuck.
constexpr int kPipeWriterWaitMs = 40;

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
    // (it would wait) from no writer at all (the end of the input). Reads wait in poll instead.
    pollfd waitFor{fd_, POLLIN, 0};
    RetryInterrupted([&] { return ::poll(&waitFor, 1, kPipeWriterWaitMs); });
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
  // A pipe's next bytes, or nothing when it has a writer but no bytes yet.
  if (std::optional<std::size_t> got = ReadNow(fd_, buffer, size)) return got;
  // Whatever poll says, the read after it tells: poll is never woken by a pipe that has had no
  // writer since it was opened, which reads as its end, and may wake with nothing to read.
  pollfd waitFor{fd_, POLLIN, 0};
  const int timeout = static_cast<int>(limit.count());
  RetryInterrupted([&] { return ::poll(&waitFor, 1, timeout); });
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
