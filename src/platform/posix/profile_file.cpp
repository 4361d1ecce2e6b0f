#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <exception>

#include "platform/posix/interrupted_calls.h"
#include "platform/private_profile.h"

namespace platform {

namespace {

// A translation is a few kilobytes; reading no more than this keeps a huge file from holding up
// the window's start or filling its memory.
constexpr std::size_t kProfileReadLimit = std::size_t{1} << 20;

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

std::string ReadProfileFile(const std::string& path) noexcept {
  try {
    // Not blocking on open keeps a FIFO without a writer from hanging the start; it is then
    // turned away below with everything else that is not a regular file.
    const FileDescriptor file(RetryInterrupted(
        [&] { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK); }));
    struct stat info {};
    if (file.get() < 0 || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) return {};
    // One byte past the limit tells whether the file goes on beyond it.
    std::string bytes(kProfileReadLimit + 1, '\0');
    std::size_t got = 0;
    while (got < bytes.size()) {
      const ssize_t count = RetryInterrupted(
          [&] { return ::read(file.get(), bytes.data() + got, bytes.size() - got); });
      if (count < 0) return {};
      if (count == 0) break;
      got += static_cast<std::size_t>(count);
    }
    bytes.resize(got);
    if (got > kProfileReadLimit) {
      // The line the limit cuts through is dropped whole: a value cut short would be wrong.
      bytes.resize(kProfileReadLimit);
      const std::size_t lineEnd = bytes.find_last_of("\r\n");
      bytes.resize(lineEnd == std::string::npos ? 0 : lineEnd + 1);
    }
    return bytes;
  } catch (const std::exception&) {
    // Without memory for the bytes, the profile reads like an unreadable one: it is only optional.
    return {};
  }
}

}  // namespace platform
