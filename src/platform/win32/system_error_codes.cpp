#include "platform/win32/system_error_codes.h"

#include <windows.h>

#include <string>

namespace platform {

extraction::IoError IoErrorFromSystemError(unsigned long errorNumber) {
  switch (errorNumber) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_TOO_MANY_OPEN_FILES:
    case ERROR_ACCESS_DENIED:
      return extraction::IoError(static_cast<int>(errorNumber));
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return extraction::IoError(101);
    default:
      return extraction::IoError(static_cast<int>(errorNumber),
                                 "I/O error " + std::to_string(errorNumber));
  }
}

extraction::IoError LastSystemError() { return IoErrorFromSystemError(::GetLastError()); }

}  // namespace platform
