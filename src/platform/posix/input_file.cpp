#include "platform/input_file.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/errno_codes.h"
#include "platform/posix/interrupted_calls.h"

namespace platform {

namespace {

// How long a pipe is given to bring its first bytes: enough for a writer started together with
// the run, short enough that a pipe nobody writes to reads as empty without the run seeming stuck.
constexpr int kPipeWriterWaitMs = 40;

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
    // Once blocking again, a read finds the end of the input at once when no writer is there.
    pollfd waitFor{fd_, POLLIN, 0};
    RetryInterrupted([&] { return ::poll(&waitFor, 1, kPipeWriterWaitMs); });
  }
  if (int flags = ::fcntl(fd_, F_GETFL); flags >= 0) ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
  ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
}

InputFile::~InputFile() {
  if (fd_ >= 0) ::close(fd_);
}

std::size_t InputFile::Read(char* buffer, std::size_t size) {
  ssize_t got = RetryInterrupted([&] { return ::read(fd_, buffer, size); });
  if (got < 0) throw IoErrorFromErrno(errno);
  return static_cast<std::size_t>(got);
}

std::size_t InputFile::ReadAt(unsigned long long offset, char* buffer, std::size_t size) {
  ssize_t got =
      RetryInterrupted([&] { return ::pread(fd_, buffer, size, static_cast<off_t>(offset)); });
  if (got < 0) throw IoErrorFromErrno(errno);
  return static_cast<std::size_t>(got);
}

std::optional<unsigned long long> InputFile::Length() const {
  struct stat info {};
  if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return static_cast<unsigned long long>(info.st_size);
}

FileIdentity InputFile::Identity() const {
  struct stat info {};
  ::fstat(fd_, &info);
  return {static_cast<unsigned long long>(info.st_dev),
          static_cast<unsigned long long>(info.st_ino)};
}

void InputFile::Close() noexcept {
  // A file that was only read has nothing a failing close could lose: every byte the run used has
  // already arrived, so the failure is not the run's.
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace platform
