#include "platform/scratch_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/errno_codes.h"
#include "platform/posix/interrupted_calls.h"

namespace platform {

namespace {

std::string TemporaryFolder() {
  const char* folder = ::getenv("TMPDIR");
  return folder != nullptr && folder[0] == '/' ? folder : "/tmp";
}

}  // namespace

ScratchFile::ScratchFile() {
  const std::string folder = TemporaryFolder();
  fd_ = RetryInterrupted(
      [&] { return ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600); });
  if (fd_ >= 0) return;
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) throw IoErrorFromErrno(errno);
  // File systems without unnamed files: a named one, unlinked at once.
  std::string name;
  fd_ = RetryInterrupted([&] {
    name = folder + "/.votamberlit-scratch-XXXXXX";
    return ::mkostemp(name.data(), O_CLOEXEC);
  });
  if (fd_ < 0) throw IoErrorFromErrno(errno);
  ::unlink(name.c_str());
}

ScratchFile::~ScratchFile() { ::close(fd_); }

void ScratchFile::Append(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = RetryInterrupted(
        [&] { return ::pwrite(fd_, bytes.data(), bytes.size(), static_cast<off_t>(size_)); });
    if (n < 0) throw IoErrorFromErrno(errno);
    if (n == 0) throw IoErrorFromErrno(ENOSPC);
    bytes.remove_prefix(static_cast<std::size_t>(n));
    size_ += static_cast<unsigned long long>(n);
  }
}

std::size_t ScratchFile::ReadAt(unsigned long long offset, char* buffer, std::size_t size) {
  const ssize_t n =
      RetryInterrupted([&] { return ::pread(fd_, buffer, size, static_cast<off_t>(offset)); });
  if (n < 0) throw IoErrorFromErrno(errno);
  return static_cast<std::size_t>(n);
}

}  // namespace platform
