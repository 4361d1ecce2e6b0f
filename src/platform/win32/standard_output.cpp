#include "platform/standard_output.h"

#include <windows.h>

#include <algorithm>

#include "platform/win32/system_error_codes.h"

namespace platform {

namespace {

// WriteFile takes a 32-bit count.
constexpr std::size_t kLargestWrite = 1u << 30;

HANDLE HandleOf(StandardStream stream) {
  return ::GetStdHandle(stream == StandardStream::kOutput ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}

}  // namespace

void WriteStandard(StandardStream stream, std::string_view bytes) {
  // WriteFile, not the C library's streams: their text mode would turn every LF into CR LF.
  const HANDLE output = HandleOf(stream);
  while (!bytes.empty()) {
    DWORD wrote = 0;
    if (!::WriteFile(output, bytes.data(),
                     static_cast<DWORD>(std::min(bytes.size(), kLargestWrite)), &wrote, nullptr)) {
      const DWORD error = ::GetLastError();
      // A pipe whose reader has closed it, or is closing it.
      if (error == ERROR_NO_DATA || error == ERROR_BROKEN_PIPE) throw OutputClosed{};
      throw IoErrorFromSystemError(error);
    }
    bytes.remove_prefix(wrote);
  }
}

bool SystemEndsLinesInCrLf() { return true; }

bool IsTerminal(StandardStream stream) {
  DWORD mode = 0;
  const HANDLE handle = HandleOf(stream);
  return ::GetFileType(handle) == FILE_TYPE_CHAR && ::GetConsoleMode(handle, &mode);
}

std::optional<std::size_t> TerminalColumns(StandardStream stream) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!IsTerminal(stream) || !::GetConsoleScreenBufferInfo(HandleOf(stream), &info)) {
    return std::nullopt;
  }
  // The window's width, not the buffer's: a line as wide as the buffer would scroll sideways.
  const int columns = info.srWindow.Right - info.srWindow.Left + 1;
  if (columns <= 0) return std::nullopt;
  return static_cast<std::size_t>(columns);
}

bool StandardStreamsShareFile() {
  // Two handles of one console both show in its window.
  return IsTerminal(StandardStream::kOutput) && IsTerminal(StandardStream::kError);
}

}  // namespace platform
