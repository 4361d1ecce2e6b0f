#include "platform/result_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/errno_codes.h"

namespace platform {

namespace {

constexpr mode_t kNewFileMode = 0666;  // narrowed by the user's umask, as for any new file

// The file a path finally leads to, so that a replacement lands on the real file and not on a link.
std::string RealPathOf(const std::string& path) {
  char resolved[PATH_MAX];
  if (::realpath(path.c_str(), resolved) == nullptr) throw IoErrorFromErrno(errno);
  return resolved;
}

}  // namespace

ResultFile::ResultFile(const std::string& path, ResultMode mode) {
  if (mode != ResultMode::kReplace) {
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (mode == ResultMode::kAppend ? O_APPEND : O_TRUNC);
    // An empty name would otherwise read as a missing one.
    if (path.empty()) throw IoErrorFromErrno(ENOENT, PathUse::kCreating);
    fd_ = ::open(path.c_str(), flags, kNewFileMode);
    if (fd_ < 0) throw IoErrorFromErrno(errno, PathUse::kCreating);
    return;
  }
  replacedPath_ = RealPathOf(path);
  struct stat original {};
  if (::stat(replacedPath_.c_str(), &original) != 0) throw IoErrorFromErrno(errno);
  std::string directory = replacedPath_.substr(0, replacedPath_.rfind('/') + 1);
  std::string name = replacedPath_.substr(directory.size());
  temporaryPath_ = directory + "." + name + ".XXXXXX";
  fd_ = ::mkostemp(temporaryPath_.data(), O_CLOEXEC);
  if (fd_ < 0) {
    int error = errno;
    temporaryPath_.clear();
    throw IoErrorFromErrno(error, PathUse::kCreating);
  }
  if (::fchmod(fd_, original.st_mode & 07777) != 0) {
    int error = errno;
    ::close(fd_);
    fd_ = -1;
    ::unlink(temporaryPath_.c_str());
    temporaryPath_.clear();
    throw IoErrorFromErrno(error);
  }
}

ResultFile::~ResultFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!temporaryPath_.empty()) ::unlink(temporaryPath_.c_str());
}

void ResultFile::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(fd_, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      throw IoErrorFromErrno(errno);
    }
    // A device that takes nothing and reports no error has no room left.
    if (written == 0) throw IoErrorFromErrno(ENOSPC);
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

void ResultFile::Close() {
  int fd = fd_;
  fd_ = -1;
  if (!temporaryPath_.empty() && ::fsync(fd) != 0) {
    int error = errno;
    ::close(fd);
    throw IoErrorFromErrno(error);
  }
  if (::close(fd) != 0) throw IoErrorFromErrno(errno);
  if (temporaryPath_.empty()) return;
  if (::rename(temporaryPath_.c_str(), replacedPath_.c_str()) != 0) throw IoErrorFromErrno(errno);
  temporaryPath_.clear();
}

}  // namespace platform
