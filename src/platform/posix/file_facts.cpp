#include "platform/posix/file_facts.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/fs.h>
#include <sys/ioctl.h>
#endif

#include <cerrno>

#include "platform/posix/interrupted_calls.h"

namespace platform {

unsigned long long IncarnationOf(int fd) {
#if defined(__linux__) && defined(STATX_BTIME)
  struct statx info {};
  if (::statx(fd, "", AT_EMPTY_PATH, STATX_BTIME, &info) == 0 && (info.stx_mask & STATX_BTIME)) {
    return static_cast<unsigned long long>(info.stx_btime.tv_sec) * 1000000000ull +
           info.stx_btime.tv_nsec;
  }
#endif
#if defined(__linux__) && defined(FS_IOC_GETVERSION)
  int generation = 0;
  if (::ioctl(fd, FS_IOC_GETVERSION, &generation) == 0) {
    // Marked, so that a generation never equals a birth time by chance.
    return (1ull << 63) | static_cast<unsigned int>(generation);
  }
#endif
  (void)fd;
  return 0;
}

bool IsAppendOnly(int fd) {
#if defined(__linux__) && defined(FS_IOC_GETFLAGS)
  int flags = 0;
  return ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
         (flags & (FS_APPEND_FL | FS_IMMUTABLE_FL)) != 0;
#else
  (void)fd;
  return false;
#endif
}

FileState StateFrom(const struct stat& info) {
  return {static_cast<unsigned long long>(info.st_size),
          static_cast<unsigned long long>(info.st_mtim.tv_sec) * 1000000000ull +
              static_cast<unsigned long long>(info.st_mtim.tv_nsec)};
}

std::optional<FoundFile> OpenFoundFile(const std::string& path) {
  struct stat seen {};
  if (::lstat(path.c_str(), &seen) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
    return FoundFile{};
  }
  FoundFile found;
  // A pipe, device or link is not opened at all: opening one may wait or do something.
  if (!S_ISREG(seen.st_mode)) return found;
  // Another user's file is never written, so it is never opened for writing.
  const auto open = [&](int access) {
    return RetryInterrupted([&] {
      return ::open(path.c_str(), access | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    });
  };
  int fd = seen.st_uid == ::geteuid() ? open(O_RDWR) : -1;
  if (fd < 0) fd = open(O_RDONLY);
  if (fd < 0) return found;
  struct stat info {};
  // The name may have been given to something else since the look.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return found;
  }
  found.file = fd;
  found.regular = true;
  found.links = static_cast<unsigned>(info.st_nlink);
  found.ownedByRunningUser = info.st_uid == ::geteuid();
  return found;
}

}  // namespace platform
