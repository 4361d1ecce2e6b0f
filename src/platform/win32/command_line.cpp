#include "platform/command_line.h"

#include <windows.h>
// Only after windows.h, which it builds on.
#include <shellapi.h>

#include "platform/win32/wide_text.h"

namespace platform {

std::vector<Argument> CommandLineArguments(int, char**) {
  // The C library's argv holds the code page's bytes, which lose what it has no character for;
  // the wide command line holds the names as typed.
  int count = 0;
  LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  std::vector<Argument> arguments;
  if (wide == nullptr) return arguments;
  for (int i = 1; i < count; ++i) {
    // Beside the UTF-8, the bytes a text field of the window holds for it.
    arguments.push_back({Utf8FromWide(wide[i]), CodePageFromWide(wide[i])});
  }
  ::LocalFree(wide);
  return arguments;
}

char ShellQuote() { return '"'; }

}  // namespace platform

namespace platform {

std::string ResultPathFromArgument(const std::string& path) {
  return path.empty() ? path : WholePath(path);
}

}  // namespace platform
