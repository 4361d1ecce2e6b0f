#include <windows.h>

#include <exception>

#include "platform/private_profile.h"

namespace platform {

std::string ReadProfileFile(const std::string& path) noexcept {
  HANDLE file = ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  std::string bytes;
  try {
    // Only a file on a disk is a profile: a pipe or a device could keep the start waiting.
    if (::GetFileType(file) == FILE_TYPE_DISK) {
      char buffer[4096];
      for (;;) {
        DWORD got = 0;
        if (!::ReadFile(file, buffer, sizeof buffer, &got, nullptr)) {
          bytes.clear();
          break;
        }
        if (got == 0) break;
        bytes.append(buffer, got);
      }
    }
  } catch (const std::exception&) {
    // A file too large to hold reads like an unreadable one: the profile is only ever optional.
    bytes.clear();
  }
  ::CloseHandle(file);
  return bytes;
}

}  // namespace platform
