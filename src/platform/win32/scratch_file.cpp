/*
 * Keeps appended bytes in a temporary file that goes away with its handle, and reads them back
 * from any offset. The constructor takes the handle from OpenUnnamedScratch and the destructor
 * closes it, which also deletes the file. Append and ReadAt share size_, the end of what has been
 * written.
 */
#include "platform/scratch_file.h"

#include <windows.h>

#include <algorithm>
#include <string>

#include "platform/win32/system_error_codes.h"
#include "platform/win32/unnamed_scratch.h"

namespace platform {

HANDLE OpenUnnamedScratch() {
  wchar_t folder[MAX_PATH + 1] = {};
  wchar_t name[MAX_PATH + 1] = {};
  if (::GetTempPathW(MAX_PATH + 1, folder) == 0 ||
      ::GetTempFileNameW(folder, L"vot", 0, name) == 0) {
    throw LastSystemError();
  }
  // GetTempFileNameW has already created the file to reserve its name, so CREATE_ALWAYS opens over
  // it; CREATE_NEW would fail here.
  HANDLE file = ::CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    // Taken before DeleteFileW, which may overwrite the thread's last error.
    const ports::IoError error = LastSystemError();
    ::DeleteFileW(name);
    throw error;
  }
  return file;
}

ScratchFile::ScratchFile() : handle_(OpenUnnamedScratch()) {}

ScratchFile::~ScratchFile() { ::CloseHandle(handle_); }

void ScratchFile::Append(std::string_view bytes) {
  while (!bytes.empty()) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(size_);
    at.OffsetHigh = static_cast<DWORD>(size_ >> 32);
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    DWORD written = 0;
    if (!::WriteFile(handle_, bytes.data(), want, &written, &at)) throw LastSystemError();
    if (written == 0) throw IoErrorFromSystemError(ERROR_DISK_FULL);
    bytes.remove_prefix(written);
    // Counted chunk by chunk, so after a throw size_ still covers just the bytes written.
    size_ += written;
  }
}

std::size_t ScratchFile::ReadAt(unsigned long long offset, char* buffer, std::size_t size) {
  if (offset >= size_) return 0;
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  const DWORD want = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
  DWORD got = 0;
  if (!::ReadFile(handle_, buffer, want, &got, &at)) {
    if (::GetLastError() == ERROR_HANDLE_EOF) return 0;
    throw LastSystemError();
  }
  return got;
}

}  // namespace platform
