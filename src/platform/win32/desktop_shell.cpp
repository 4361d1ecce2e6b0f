#include "platform/desktop_shell.h"

// The shell's header builds on windows.h.
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

namespace platform {

void DesktopShell::Open(const std::string& path) {
  // What the shell answers is not examined: opening is a request, and its failures are the shell's
  // to show.
  ::ShellExecuteA(reinterpret_cast<HWND>(owner_), "open", path.c_str(), nullptr, nullptr,
                  SW_SHOWNORMAL);
}

bool IsExecutableFile(const std::string& path) {
  // Windows has no execute permission to ask about: whether a file runs is the shell's decision.
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  return !path.empty() && attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

void StartProgram(const std::string& path) {
  ::ShellExecuteA(nullptr, "open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

}  // namespace platform
