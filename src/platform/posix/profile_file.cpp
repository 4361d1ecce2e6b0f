#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <exception>

#include "platform/private_profile.h"

namespace platform {

namespace {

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
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat info {};
    if (file.get() < 0 || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) return {};
    std::string bytes;
    char buffer[4096];
    for (;;) {
      const ssize_t count = ::read(file.get(), buffer, sizeof buffer);
      if (count == 0) return bytes;
      if (count < 0) {
        if (errno == EINTR) continue;
        return {};
      }
      bytes.append(buffer, static_cast<std::size_t>(count));
    }
  } catch (const std::exception&) {
    // A file too large to hold reads like an unreadable one: the profile is only ever optional.
    return {};
  }
}

}  // namespace platform
