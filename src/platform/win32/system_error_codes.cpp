/*
 * Builds the exception for a failed system call: Coded picks the report's code and message, then
 * SystemWords adds Windows' own text for the unmapped number.
 */
#include "platform/win32/system_error_codes.h"

#include <windows.h>

#include <string>

#include "platform/win32/wide_text.h"

namespace platform {

namespace {

// FormatMessage's words for the number, without the full stop and line end it ends them with.
std::string SystemWords(unsigned long errorNumber) {
  wchar_t* text = nullptr;
  // FORMAT_MESSAGE_ALLOCATE_BUFFER makes the call store its own buffer's address in text, hence
  // the cast and the LocalFree after copying.
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, errorNumber, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  if (length == 0 || text == nullptr) return "Error " + std::to_string(errorNumber);
  std::wstring words(text, length);
  ::LocalFree(text);
  while (!words.empty() && (words.back() == L'\r' || words.back() == L'\n' ||
                            words.back() == L' ' || words.back() == L'.')) {
    words.pop_back();
  }
  return Utf8FromWide(words);
}

ports::IoError Coded(unsigned long errorNumber) {
  switch (errorNumber) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_TOO_MANY_OPEN_FILES:
    case ERROR_ACCESS_DENIED:
      return ports::IoError(static_cast<int>(errorNumber));
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ports::IoError(ports::kDiskFull);
    default:
      // The message is spelled out because the code alone would choose it: 101 arriving here would
      // read "Disk full".
      return ports::IoError(static_cast<int>(errorNumber),
                            "I/O error " + std::to_string(errorNumber));
  }
}

}  // namespace

ports::IoError IoErrorFromSystemError(unsigned long errorNumber) {
  ports::IoError error = Coded(errorNumber);
  error.SaidBySystem(SystemWords(errorNumber));
  return error;
}

// The number is fetched first, since the system calls in SystemWords can replace the thread's last
// error.
ports::IoError LastSystemError() { return IoErrorFromSystemError(::GetLastError()); }

}  // namespace platform
