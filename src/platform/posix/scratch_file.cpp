/*
 * Keeps bytes in a temporary file without a name, whose space the system frees once its last
 * descriptor closes. Append writes at size_ and ReadAt at any offset reads back; both calls are
 * positioned, so neither moves the descriptor's own position.
 */
#include "platform/scratch_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/errno_codes.h"
#include "platform/posix/interrupted_calls.h"
#include "platform/posix/unnamed_scratch.h"

namespace platform {

int OpenUnnamedScratch() {
  const char* given = ::getenv("TMPDIR");
  const std::string folder = given != nullptr && given[0] == '/' ? given : "/tmp";
  int fd = RetryInterrupted(
      [&] { return ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600); });
  if (fd >= 0) return fd;
  // EISDIR comes from kernels that ignore O_TMPFILE and see a folder opened for writing.
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return -1;
  // File systems without unnamed files: a named one, unlinked at once.
  std::string name;
  fd = RetryInterrupted([&] {
    // Built anew on each try, since mkostemp overwrites the X's it is given.
    name = folder + "/.votamberlit-scratch-XXXXXX";
    return ::mkostemp(name.data(), O_CLOEXEC);
  });
  if (fd >= 0) ::unlink(name.c_str());
  return fd;
}

ScratchFile::ScratchFile() {
  fd_ = OpenUnnamedScratch();
  if (fd_ < 0) throw IoErrorFromErrno(errno);
}

ScratchFile::~ScratchFile() { ::close(fd_); }

void ScratchFile::Append(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = RetryInterrupted(
        [&] { return ::pwrite(fd_, bytes.data(), bytes.size(), static_cast<off_t>(size_)); });
    if (n < 0) throw IoErrorFromErrno(errno);
    // Without this, a write that takes nothing would loop forever.
    if (n == 0) throw IoErrorFromErrno(ENOSPC);
    bytes.remove_prefix(static_cast<std::size_t>(n));
    size_ += static_cast<unsigned long long>(n);
  }
}

std::size_t ScratchFile::ReadAt(unsigned long long offset, char* buffer, std::size_t size) {
  const ssize_t n =
      RetryInterrupted([&] { return ::pread(fd_, buffer, size, static_cast<off_t>(offset)); });
  if (n < 0) throw IoErrorFromErrno(errno);
  // May be less than size near the end, and 0 from the end on.
  return static_cast<std::size_t>(n);
}

}  // namespace platform
