#include "platform/posix/result_paths.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// How many symbolic links a name that leads nowhere yet is followed through.
constexpr int kLinksFollowed = 40;

}  // namespace

std::pair<std::string, std::string> Split(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {std::string(), path};
  return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

std::string RealPathOf(const std::string& path) {
  char resolved[PATH_MAX];
  if (::realpath(path.c_str(), resolved) == nullptr) return {};
  return resolved;
}

std::string WhereNewFileGoes(std::string path) {
  for (int step = 0; step < kLinksFollowed; ++step) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    std::string destination(PATH_MAX, '\0');
    const ssize_t length = ::readlink(path.c_str(), destination.data(), destination.size());
    if (length < 0) return path;
    destination.resize(static_cast<std::size_t>(length));
    path = destination.front() == '/' ? destination : Split(path).first + destination;
  }
  return path;
}

}  // namespace platform
