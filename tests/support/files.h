// The tests' file helpers: a whole file written or read as bytes, a snapshot of a folder to
// compare before and after a run, so that one comparison shows the run changed nothing and left
// nothing behind, and a folder's files by name and bytes. Every path is a std::filesystem::path,
// which a std::string converts to.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

namespace support {

// Replaces the file at `path` with `bytes`, creating it when there is none.
inline void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The bytes of the file at `path`; none when it cannot be read.
inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

namespace detail {

// By hand rather than by recursive_directory_iterator, which stumbles on a link to itself.
inline void AddToSnapshot(const std::filesystem::path& folder, const std::string& prefix,
                          std::map<std::string, std::string>& entries) {
  namespace fs = std::filesystem;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    const std::string name = prefix + entry.path().filename().string();
    const fs::file_status status = entry.symlink_status();
    std::string mode = std::to_string(static_cast<unsigned>(status.permissions())) + " ";
#ifdef _WIN32
    // The attribute that the system's own calls refuse to write through.
    if (::GetFileAttributesW(entry.path().c_str()) & FILE_ATTRIBUTE_READONLY) mode += "read-only ";
#endif
    if (fs::is_symlink(status)) {
      entries[name] = "link to " + fs::read_symlink(entry.path()).string();
    } else if (fs::is_directory(status)) {
      entries[name] = mode + "folder";
      AddToSnapshot(entry.path(), name + "/", entries);
    } else {
      entries[name] = mode + ReadFile(entry.path());
    }
  }
}

}  // namespace detail

// Every entry under `folder`, by its path from there, with its permissions and bytes (a folder:
// its permissions; a link: its target).
inline std::map<std::string, std::string> Snapshot(const std::filesystem::path& folder) {
  std::map<std::string, std::string> entries;
  detail::AddToSnapshot(folder, "", entries);
  return entries;
}

// Each file directly in `folder` by name, with its bytes alone: for comparing with the files a
// test writes out in full.
inline std::map<std::string, std::string> FolderContents(const std::filesystem::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    files[entry.path().filename().string()] = ReadFile(entry.path());
  }
  return files;
}

}  // namespace support
