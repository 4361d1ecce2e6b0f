// Rows of a result that cannot be opened that every system's failure table shares: the same
// fixture gives the same code and message on POSIX and on Windows. Each system's table adds the
// rows only it can set up.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "ports/io_error.h"

namespace support {

struct ResultOpenFailure {
  const char* name;
  // Makes what the row needs beside the input and returns the result path.
  std::string (*prepare)(const std::filesystem::path& folder);
  bool rewrite;
  int code;
  const char* message;
};

inline std::vector<ResultOpenFailure> SharedResultOpenFailures() {
  namespace fs = std::filesystem;
  const auto folderAsResult = [](const fs::path& folder) {
    fs::create_directory(folder / "out");
    return (folder / "out").string();
  };
  const auto missingFolder = [](const fs::path& folder) {
    return (folder / "missing" / "out.txt").string();
  };
  return {
      {"folder as result, appending", folderAsResult, false, ports::kFileAccessDenied,
       "File access denied"},
      {"folder as result, rewriting", folderAsResult, true, ports::kFileAccessDenied,
       "File access denied"},
      {"missing folder on the way", missingFolder, false, ports::kInvalidFilename,
       "Invalid filename"},
      {"missing folder on the way, rewriting", missingFolder, true, ports::kInvalidFilename,
       "Invalid filename"},
      {"empty result path", [](const fs::path&) { return std::string(); }, true,
       ports::kInvalidFilename, "Invalid filename"},
  };
}

}  // namespace support
