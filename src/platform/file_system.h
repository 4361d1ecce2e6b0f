// Questions about paths that the run asks before it opens anything. On Windows, every path the
// platform takes is UTF-8, and goes to the system's W calls.
#pragma once

#include <optional>
#include <string>

namespace platform {

// True when `path` names a file that exists and is not a folder (links followed). An empty path
// names nothing.
bool IsExistingFile(const std::string& path);

// The length of the regular file `path` leads to, or nothing when it leads to anything else
// (a pipe, a device, a folder) or nowhere. A guess made before opening: the file may change.
std::optional<unsigned long long> RegularFileLength(const std::string& path);

// Identifies a file itself rather than one of its names, so that two paths, links or not, can be
// recognised as the same file.
struct FileIdentity {
  unsigned long long device = 0;
  unsigned long long inode = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// The identity of the file `path` leads to, or nothing when it leads nowhere.
std::optional<FileIdentity> IdentityOf(const std::string& path);

}  // namespace platform
