// The reads of an open file handle that the input file and the standard input share. Every
// failure is an IoError; the end of a file and a pipe whose writer has gone both read as 0 bytes.
#pragma once

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <optional>

#include "platform/file_system.h"
#include "platform/win32/system_error_codes.h"

namespace platform {

// Whether a read names its offset, which a pipe or a console ignores, or takes the handle's own.
enum class ReadPlace { kAtOffset, kHandlePosition };

// Up to `size` bytes from `offset`, or from the handle's own position.
inline std::size_t ReadFrom(HANDLE file, unsigned long long offset, char* buffer, std::size_t size,
                            ReadPlace place) {
  // ReadFile takes a 32-bit count.
  constexpr std::size_t kLargestRead = 1u << 30;
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD got = 0;
  if (::ReadFile(file, buffer, static_cast<DWORD>(std::min(size, kLargestRead)), &got,
                 place == ReadPlace::kAtOffset ? &at : nullptr)) {
    return got;
  }
  const DWORD error = ::GetLastError();
  if (error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE) return 0;
  throw IoErrorFromSystemError(error);
}

// `read()` at once where `file` is no pipe, or as soon as a pipe has bytes or its end; nothing
// when neither came within `limit`.
template <class Read>
std::optional<std::size_t> ReadWithinLimit(HANDLE file, std::chrono::milliseconds limit,
                                           Read read) {
  if (::GetFileType(file) != FILE_TYPE_PIPE) return read();
  // A pipe tells how many bytes wait in it, not when more arrive, so it is asked again and again.
  constexpr DWORD kAskEveryMs = 5;
  const auto until = std::chrono::steady_clock::now() + limit;
  for (;;) {
    DWORD waiting = 0;
    // A pipe whose writer has gone fails here, and then reads at once as its end.
    if (!::PeekNamedPipe(file, nullptr, 0, nullptr, &waiting, nullptr) || waiting > 0) {
      return read();
    }
    if (std::chrono::steady_clock::now() >= until) return std::nullopt;
    ::Sleep(kAskEveryMs);
  }
}

inline FileIdentity IdentityOf(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION info{};
  ::GetFileInformationByHandle(file, &info);
  return {info.dwVolumeSerialNumber,
          (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

}  // namespace platform
