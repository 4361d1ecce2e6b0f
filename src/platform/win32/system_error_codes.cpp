/*
 * Sorts system error numbers into IoError values, with a text of their own for those outside the
 * known codes.
 */
#include "platform/win32/system_error_codes.h"

#include <windows.h>

#include <string>

namespace platform {

ports::IoError IoErrorFromSystemError(unsigned long errorNumber) {
  switch (errorNumber) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_TOO_MANY_OPEN_FILES:
    case ERROR_ACCESS_DENIED:
      return ports::IoError(static_cast<int>(errorNumber));
    // Windows has two numbers for a full disk, 112 and 39; both become kDiskFull.
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ports::IoError(ports::kDiskFull);
    default:
      return ports::IoError(static_cast<int>(errorNumber),
                            "I/O error " + std::to_string(errorNumber));
  }
}

ports::IoError LastSystemError() { return IoErrorFromSystemError(::GetLastError()); }

}  // namespace platform
