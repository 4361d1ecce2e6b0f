#include "platform/file_system.h"

#include <sys/stat.h>

namespace platform {

bool IsExistingFile(const std::string& path) {
  struct stat info {};
  // Anything but a directory counts, pipes and devices included.
  return !path.empty() && ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

std::optional<unsigned long long> RegularFileLength(const std::string& path) {
  struct stat info {};
  if (path.empty() || ::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
    return std::nullopt;
  }
  return static_cast<unsigned long long>(info.st_size);
}

std::optional<FileIdentity> IdentityOf(const std::string& path) {
  struct stat info {};
  if (path.empty() || ::stat(path.c_str(), &info) != 0) return std::nullopt;
  return FileIdentity{static_cast<unsigned long long>(info.st_dev),
                      static_cast<unsigned long long>(info.st_ino)};
}

}  // namespace platform
