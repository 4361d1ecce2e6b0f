#include "platform/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/errno_codes.h"

namespace platform {

InputFile::InputFile(const std::string& path) {
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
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
  ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
}

InputFile::~InputFile() {
  if (fd_ >= 0) ::close(fd_);
}

std::size_t InputFile::Read(char* buffer, std::size_t size) {
  for (;;) {
    ssize_t got = ::read(fd_, buffer, size);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) throw IoErrorFromErrno(errno);
  }
}

std::size_t InputFile::ReadAt(unsigned long long offset, char* buffer, std::size_t size) {
  for (;;) {
    ssize_t got = ::pread(fd_, buffer, size, static_cast<off_t>(offset));
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) throw IoErrorFromErrno(errno);
  }
}

bool InputFile::Rewind() { return ::lseek(fd_, 0, SEEK_SET) == 0; }

FileIdentity InputFile::Identity() const {
  struct stat info {};
  ::fstat(fd_, &info);
  return {static_cast<unsigned long long>(info.st_dev),
          static_cast<unsigned long long>(info.st_ino)};
}

void InputFile::Close() {
  int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) throw IoErrorFromErrno(errno);
}

}  // namespace platform
