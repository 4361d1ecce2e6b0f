// Where the file a result's path names really is, and where a new one would go.
#pragma once

#include <string>
#include <utility>

namespace platform {

// The folder part of `path` ending in its slash (empty for the current folder), and the name.
std::pair<std::string, std::string> Split(const std::string& path);

// The path with every link followed, or empty where it leads nowhere.
std::string RealPathOf(const std::string& path);

// Where a name that leads to no file would have its file made: through its links, if any.
std::string WhereNewFileGoes(std::string path);

}  // namespace platform
