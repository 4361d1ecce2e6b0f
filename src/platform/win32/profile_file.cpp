#include <windows.h>

#include <exception>

#include "platform/private_profile.h"
#include "platform/win32/wide_text.h"

namespace platform {

namespace {

// A translation is a few kilobytes; reading no more than this keeps a huge file from holding up
// the window's start or filling its memory.
constexpr std::size_t kProfileReadLimit = std::size_t{1} << 20;

}  // namespace

std::string ReadProfileFile(const std::string& path) noexcept {
  HANDLE file =
      ::CreateFileW(WidePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  std::string bytes;
  try {
    // Only a file on a disk is a profile: a pipe or a device could keep the start waiting.
    if (::GetFileType(file) == FILE_TYPE_DISK) {
      // One byte past the limit tells whether the file goes on beyond it.
      bytes.resize(kProfileReadLimit + 1);
      std::size_t total = 0;
      while (total < bytes.size()) {
        DWORD got = 0;
        if (!::ReadFile(file, bytes.data() + total, static_cast<DWORD>(bytes.size() - total), &got,
                        nullptr)) {
          total = 0;
          break;
        }
        if (got == 0) break;
        total += got;
      }
      bytes.resize(total);
      if (total > kProfileReadLimit) {
        // The line the limit cuts through is dropped whole: a value cut short would be wrong.
        bytes.resize(kProfileReadLimit);
        const std::size_t lineEnd = bytes.find_last_of("\r\n");
        bytes.resize(lineEnd == std::string::npos ? 0 : lineEnd + 1);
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
