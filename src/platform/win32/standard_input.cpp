#include "platform/standard_input.h"

#include <windows.h>

#include <algorithm>

#include "platform/win32/system_error_codes.h"

namespace platform {

namespace {

// ReadFile takes a 32-bit count.
constexpr std::size_t kLargestRead = 1u << 30;

HANDLE Input() { return ::GetStdHandle(STD_INPUT_HANDLE); }

// Reads at `offset` of a disk file, or the next bytes of a pipe or console, which ignore it. The
// end of the file and a pipe whose writer has gone both read as 0 bytes.
std::size_t ReadFrom(unsigned long long offset, char* buffer, std::size_t size, bool positioned) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD got = 0;
  if (::ReadFile(Input(), buffer, static_cast<DWORD>(std::min(size, kLargestRead)), &got,
                 positioned ? &at : nullptr)) {
    return got;
  }
  const DWORD error = ::GetLastError();
  if (error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE) return 0;
  throw IoErrorFromSystemError(error);
}

}  // namespace

StandardInput::StandardInput(Tag) {
  const HANDLE input = Input();
  if (input == nullptr || input == INVALID_HANDLE_VALUE) {
    throw IoErrorFromSystemError(ERROR_INVALID_HANDLE);
  }
  if (::GetFileType(input) != FILE_TYPE_DISK) return;
  LARGE_INTEGER at{};
  LARGE_INTEGER size{};
  if (!::SetFilePointerEx(input, LARGE_INTEGER{}, &at, FILE_CURRENT) ||
      !::GetFileSizeEx(input, &size)) {
    return;
  }
  start_ = static_cast<unsigned long long>(at.QuadPart);
  const auto bytes = static_cast<unsigned long long>(size.QuadPart);
  length_ = bytes > start_ ? bytes - start_ : 0;
}

std::size_t StandardInput::Read(char* buffer, std::size_t size) {
  const std::size_t got = ReadFrom(start_ + position_, buffer, size, length_.has_value());
  position_ += got;
  return got;
}

std::size_t StandardInput::ReadAt(unsigned long long offset, char* buffer, std::size_t size) {
  return ReadFrom(start_ + offset, buffer, size, true);
}

std::optional<std::size_t> StandardInput::ReadWithin(char* buffer, std::size_t size,
                                                     std::chrono::milliseconds limit) {
  if (::GetFileType(Input()) != FILE_TYPE_PIPE) return Read(buffer, size);
  // A pipe tells how many bytes wait in it, not when more arrive, so it is asked again and again.
  constexpr DWORD kAskEveryMs = 5;
  const auto until = std::chrono::steady_clock::now() + limit;
  for (;;) {
    DWORD waiting = 0;
    // A pipe whose writer has gone fails here, and then reads at once as its end.
    if (!::PeekNamedPipe(Input(), nullptr, 0, nullptr, &waiting, nullptr) || waiting > 0) {
      return Read(buffer, size);
    }
    if (std::chrono::steady_clock::now() >= until) return std::nullopt;
    ::Sleep(kAskEveryMs);
  }
}

std::optional<unsigned long long> StandardInput::Length() const { return length_; }

FileIdentity StandardInput::Identity() const {
  BY_HANDLE_FILE_INFORMATION info{};
  ::GetFileInformationByHandle(Input(), &info);
  return {info.dwVolumeSerialNumber,
          (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

void StandardInput::Close() noexcept {
  if (!length_) return;
  LARGE_INTEGER end{};
  end.QuadPart = static_cast<LONGLONG>(start_ + *length_);
  ::SetFilePointerEx(Input(), end, nullptr, FILE_BEGIN);
}

}  // namespace platform
