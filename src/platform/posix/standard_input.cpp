#include "platform/standard_input.h"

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

constexpr int kInput = STDIN_FILENO;

}  // namespace

StandardInput::StandardInput(Tag) {
  struct stat info {};
  if (::fstat(kInput, &info) != 0) throw IoErrorFromErrno(errno);
  if (!S_ISREG(info.st_mode)) return;
  const off_t at = ::lseek(kInput, 0, SEEK_CUR);
  if (at < 0) return;
  start_ = static_cast<unsigned long long>(at);
  const auto size = static_cast<unsigned long long>(info.st_size);
  length_ = size > start_ ? size - start_ : 0;
  ::posix_fadvise(kInput, at, 0, POSIX_FADV_SEQUENTIAL);
}

std::size_t StandardInput::Read(char* buffer, std::size_t size) {
  if (length_) {
    // Positioned, so that the file's own position, which others may share, moves only at Close.
    const std::size_t got = ReadAtOffset(kInput, start_ + position_, buffer, size);
    position_ += got;
    return got;
  }
  for (;;) {
    // Nothing only when an input someone made non-blocking has no bytes yet.
    if (std::optional<std::size_t> got = ReadNow(kInput, buffer, size)) return *got;
    pollfd waitFor{kInput, POLLIN, 0};
    RetryInterrupted([&] { return ::poll(&waitFor, 1, -1); });
  }
}

std::size_t StandardInput::ReadAt(unsigned long long offset, char* buffer, std::size_t size) {
  return ReadAtOffset(kInput, start_ + offset, buffer, size);
}

std::optional<std::size_t> StandardInput::ReadWithin(char* buffer, std::size_t size,
                                                     std::chrono::milliseconds limit) {
  if (length_) return Read(buffer, size);
  pollfd waitFor{kInput, POLLIN, 0};
  const int timeout = static_cast<int>(limit.count());
  if (RetryInterrupted([&] { return ::poll(&waitFor, 1, timeout); }) == 0) return std::nullopt;
  // Ready to read, its end or an error: either way the read tells, and does not wait.
  return ReadNow(kInput, buffer, size);
}

std::optional<unsigned long long> StandardInput::Length() const { return length_; }

FileIdentity StandardInput::Identity() const { return IdentityOf(kInput); }

void StandardInput::Close() noexcept {
  if (length_) ::lseek(kInput, static_cast<off_t>(start_ + *length_), SEEK_SET);
}

}  // namespace platform
