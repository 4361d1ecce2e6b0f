#include "platform/posix/file_likeness.h"

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/fs.h>
#include <sys/ioctl.h>
#endif

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <vector>

namespace platform {

namespace {

// The names of the extended attributes `fd` carries.
std::optional<std::vector<std::string>> AttributeNames(int fd) {
  for (;;) {
    const ssize_t size = ::flistxattr(fd, nullptr, 0);
    if (size < 0) {
      if (errno == ENOTSUP) return std::vector<std::string>();
      return std::nullopt;
    }
    std::string list(static_cast<std::size_t>(size), '\0');
    const ssize_t got = ::flistxattr(fd, list.data(), list.size());
    if (got < 0 && errno == ERANGE) continue;
    if (got < 0) return std::nullopt;
    std::vector<std::string> names;
    for (std::size_t at = 0; at < static_cast<std::size_t>(got);) {
      const std::size_t end = list.find('\0', at);
      names.push_back(list.substr(at, end - at));
      at = end + 1;
    }
    return names;
  }
}

std::optional<std::string> AttributeValue(int fd, const std::string& name) {
  for (;;) {
    const ssize_t size = ::fgetxattr(fd, name.c_str(), nullptr, 0);
    if (size < 0) return std::nullopt;
    std::string value(static_cast<std::size_t>(size), '\0');
    const ssize_t got = ::fgetxattr(fd, name.c_str(), value.data(), value.size());
    if (got < 0 && errno == ERANGE) continue;
    if (got < 0) return std::nullopt;
    value.resize(static_cast<std::size_t>(got));
    return value;
  }
}

// Gives `made` exactly the extended attributes of `target`, access rules among them: those the
// folder's default rules gave it and the target lacks are taken away. False where that fails.
bool CopyAttributes(int target, int made) {
  const std::optional<std::vector<std::string>> wanted = AttributeNames(target);
  const std::optional<std::vector<std::string>> present = AttributeNames(made);
  if (!wanted || !present) return false;
  for (const std::string& name : *present) {
    if (std::find(wanted->begin(), wanted->end(), name) != wanted->end()) continue;
    if (::fremovexattr(made, name.c_str()) != 0 && errno != ENODATA) return false;
  }
  for (const std::string& name : *wanted) {
    const std::optional<std::string> value = AttributeValue(target, name);
    if (!value) return false;
    if (AttributeValue(made, name) == value) continue;
    if (::fsetxattr(made, name.c_str(), value->data(), value->size(), 0) != 0) return false;
  }
  return AttributeNames(made) == AttributeNames(target);
}

// The inode flags (chattr) of the target on the new file; false where they cannot be.
bool CopyFlags(int target, int made) {
#if defined(__linux__) && defined(FS_IOC_GETFLAGS)
  int wanted = 0;
  if (::ioctl(target, FS_IOC_GETFLAGS, &wanted) != 0) {
    // A file system without flags: nothing to copy.
    return errno == ENOTTY || errno == EOPNOTSUPP || errno == EINVAL;
  }
  int present = 0;
  if (::ioctl(made, FS_IOC_GETFLAGS, &present) != 0) return false;
  if (present == wanted) return true;
  if (::ioctl(made, FS_IOC_SETFLAGS, &wanted) != 0) return false;
  return ::ioctl(made, FS_IOC_GETFLAGS, &present) == 0 && present == wanted;
#else
  (void)target;
  (void)made;
  return true;
#endif
}

}  // namespace

bool MakeLike(int made, int target, const struct stat& info) {
  // The group first: changing it may clear the set-group-ID bit that the mode then sets. What
  // the system allowed is read back rather than assumed.
  struct stat now {};
  return ::fstat(made, &now) == 0 &&
         (now.st_gid == info.st_gid || ::fchown(made, static_cast<uid_t>(-1), info.st_gid) == 0) &&
         ::fchmod(made, info.st_mode & 07777) == 0 && CopyAttributes(target, made) &&
         CopyFlags(target, made) && ::fstat(made, &now) == 0 && now.st_gid == info.st_gid &&
         (now.st_mode & 07777) == (info.st_mode & 07777);
}

}  // namespace platform
