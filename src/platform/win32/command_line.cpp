#include "platform/command_line.h"

#include <windows.h>
// Only after windows.h, which it builds on.
#include <shellapi.h>

#include "platform/win32/wide_text.h"

namespace platform {

namespace {

// The bytes a text field of the window holds for `text`: the system's code page, as its A calls
// give them.
std::string CodePageFromWide(std::wstring_view text) {
  if (text.empty()) return {};
  const int length = static_cast<int>(text.size());
  const int size =
      ::WideCharToMultiByte(CP_ACP, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_ACP, 0, text.data(), length, bytes.data(), size, nullptr, nullptr);
  return bytes;
}

}  // namespace

std::vector<Argument> CommandLineArguments(int, char**) {
  // The C library's argv holds the code page's bytes, which lose what it has no character for;
  // the wide command line holds the names as typed.
  int count = 0;
  LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  std::vector<Argument> arguments;
  if (wide == nullptr) return arguments;
  for (int i = 1; i < count; ++i) {
    arguments.push_back({Utf8FromWide(wide[i]), CodePageFromWide(wide[i])});
  }
  ::LocalFree(wide);
  return arguments;
}

}  // namespace platform

namespace platform {

std::string ResultPathFromArgument(const std::string& path) {
  return path.empty() ? path : WholePath(path);
}

}  // namespace platform
