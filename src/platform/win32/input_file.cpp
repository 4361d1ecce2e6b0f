#include "platform/input_file.h"

#include <windows.h>

#include <algorithm>
#include <chrono>

#include "platform/win32/system_error_codes.h"
#include "platform/win32/wide_text.h"

namespace platform {

namespace {

// ReadFile takes a 32-bit count.
constexpr std::size_t kLargestRead = 1u << 30;

HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(fd)); }

// Reads at `offset` of a disk file, or the next bytes of a pipe, which ignores the offset. The end
// of the file and a pipe whose writer has gone both read as 0 bytes.
std::size_t ReadFrom(HANDLE file, unsigned long long offset, char* buffer, std::size_t size) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD got = 0;
  if (::ReadFile(file, buffer, static_cast<DWORD>(std::min(size, kLargestRead)), &got, &at)) {
    return got;
  }
  const DWORD error = ::GetLastError();
  if (error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE) return 0;
  throw IoErrorFromSystemError(error);
}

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
  const std::size_t got = ReadFrom(HandleOf(fd_), position_, buffer, size);
  position_ += got;
  return got;
}

std::size_t InputFile::ReadAt(unsigned long long offset, char* buffer, std::size_t size) {
  return ReadFrom(HandleOf(fd_), offset, buffer, size);
}

std::optional<std::size_t> InputFile::ReadWithin(char* buffer, std::size_t size,
                                                 std::chrono::milliseconds limit) {
  const HANDLE file = HandleOf(fd_);
  if (::GetFileType(file) != FILE_TYPE_PIPE) return Read(buffer, size);
  // A pipe tells how many bytes wait in it, not when more arrive, so it is asked again and again.
  constexpr DWORD kAskEveryMs = 5;
  const auto until = std::chrono::steady_clock::now() + limit;
  for (;;) {
    DWORD waiting = 0;
    // A pipe whose writer has gone fails here, and then reads at once as its end.
    if (!::PeekNamedPipe(file, nullptr, 0, nullptr, &waiting, nullptr) || waiting > 0) {
      return Read(buffer, size);
    }
    if (std::chrono::steady_clock::now() >= until) return std::nullopt;
    ::Sleep(kAskEveryMs);
  }
}

std::optional<unsigned long long> InputFile::Length() const {
  LARGE_INTEGER size{};
  if (::GetFileType(HandleOf(fd_)) != FILE_TYPE_DISK || !::GetFileSizeEx(HandleOf(fd_), &size)) {
    return std::nullopt;
  }
  return static_cast<unsigned long long>(size.QuadPart);
}

FileIdentity InputFile::Identity() const {
  BY_HANDLE_FILE_INFORMATION info{};
  ::GetFileInformationByHandle(HandleOf(fd_), &info);
  return {info.dwVolumeSerialNumber,
          (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

void InputFile::Close() noexcept {
  if (fd_ != -1) ::CloseHandle(HandleOf(fd_));
  fd_ = -1;
}

}  // namespace platform
