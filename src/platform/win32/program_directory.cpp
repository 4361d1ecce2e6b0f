#include "platform/program_directory.h"

#include <windows.h>

#include <string>

namespace platform {

std::string ProgramDirectory() {
  // The ANSI name, in the system code page, as every other path of the program is.
  std::string path(MAX_PATH, '\0');
  for (;;) {
    const DWORD length =
        ::GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    // A cut-short name would lead to another folder; grow until the whole name fits.
    path.resize(path.size() * 2);
  }
  const std::size_t separator = path.find_last_of("\\/");
  return separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
}

}  // namespace platform
