#include "platform/input_file.h"

#include <windows.h>

#include <chrono>

#include "platform/win32/handle_reads.h"
#include "platform/win32/system_error_codes.h"
#include "platform/win32/wide_text.h"

namespace platform {

namespace {

HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(fd)); }

}  // namespace

InputFile::InputFile(const std::string& path) {
  // Others may go on reading and writing it, and a same-file rewrite may put a new file in its
  // place while this one is still open.
  HANDLE file = ::CreateFileW(WidePath(path).c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw LastSystemError();
  // Handles are kernel object indexes that fit an int, as file descriptors do.
  fd_ = static_cast<int>(reinterpret_cast<std::intptr_t>(file));
}

InputFile::~InputFile() {
  if (fd_ != -1) ::CloseHandle(HandleOf(fd_));
}

std::size_t InputFile::Read(char* buffer, std::size_t size) {
  // The reading position is kept here rather than in the handle, so that ReadAt, which has to name
  // its offset, cannot move it.
  const std::size_t got = ReadFrom(HandleOf(fd_), position_, buffer, size, ReadPlace::kAtOffset);
  position_ += got;
  return got;
}

std::size_t InputFile::ReadAt(unsigned long long offset, char* buffer, std::size_t size) {
  return ReadFrom(HandleOf(fd_), offset, buffer, size, ReadPlace::kAtOffset);
}

std::optional<std::size_t> InputFile::ReadWithin(char* buffer, std::size_t size,
                                                 std::chrono::milliseconds limit) {
  return ReadWithinLimit(HandleOf(fd_), limit, [&] { return Read(buffer, size); });
}

std::optional<unsigned long long> InputFile::Length() const {
  LARGE_INTEGER size{};
  if (::GetFileType(HandleOf(fd_)) != FILE_TYPE_DISK || !::GetFileSizeEx(HandleOf(fd_), &size)) {
    return std::nullopt;
  }
  return static_cast<unsigned long long>(size.QuadPart);
}

FileIdentity InputFile::Identity() const { return IdentityOf(HandleOf(fd_)); }

void InputFile::Close() noexcept {
  if (fd_ != -1) ::CloseHandle(HandleOf(fd_));
  fd_ = -1;
}

}  // namespace platform
