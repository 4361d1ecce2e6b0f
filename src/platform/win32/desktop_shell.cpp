#include "platform/desktop_shell.h"

// The shell's header builds on windows.h.
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include <string>

#include "platform/win32/wide_text.h"

namespace platform {

namespace {

// `path` made absolute as the system makes it, so that the shell sees a file and never an address
// or a protocol; empty when it cannot be.
std::wstring FullPath(const std::string& path) {
  const std::wstring wide = WideFromUtf8(path);
  if (wide.empty()) return {};
  std::wstring full(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        ::GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length == 0) return {};
    if (length < full.size()) {
      full.resize(length);
      return full;
    }
    full.resize(length);
  }
}

// What the shell answers is not examined: opening is a request, and its failures are the shell's
// to show.
void OpenWithShell(std::uintptr_t owner, const std::string& path) {
  const std::wstring full = FullPath(path);
  if (full.empty()) return;
  ::ShellExecuteW(reinterpret_cast<HWND>(owner), L"open", full.c_str(), nullptr, nullptr,
                  SW_SHOWNORMAL);
}

}  // namespace

void DesktopShell::Open(const std::string& path) { OpenWithShell(owner_, path); }

void DesktopShell::StartProgram(const std::string& path) { OpenWithShell(owner_, path); }

bool IsExecutableFile(const std::string& path) {
  // Windows has no execute permission to ask about: whether a file runs is the shell's decision.
  if (path.empty()) return false;
  const DWORD attributes = ::GetFileAttributesW(WidePath(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

void StartProgram(const std::string& path) { OpenWithShell(0, path); }

}  // namespace platform
