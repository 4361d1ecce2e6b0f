// The Windows result file operations on open handles: positioned writes and reads, lengths,
// flushing, closing, and the byte-range lock that keeps other runs off.
#include <windows.h>

#include <algorithm>

#include "platform/win32/file_facts.h"
#include "platform/win32/system_error_codes.h"
#include "platform/win32/win32_result_file_ops.h"

namespace platform {

namespace {

// ReadFile and WriteFile take 32-bit counts.
constexpr std::size_t kLargestTransfer = std::size_t{1} << 30;

// The byte locked to keep other runs off a file: far beyond any content, so that the lock stops
// no reader or writer of the bytes themselves.
constexpr DWORD kLockedByteHigh = 0x7FFFFFFF;

OVERLAPPED At(unsigned long long offset) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return at;
}

}  // namespace

LockOutcome Win32ResultFileOps::TryLock(FileHandle file) {
  OVERLAPPED at{};
  at.OffsetHigh = kLockedByteHigh;
  if (::LockFileEx(Handle(file), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                   &at)) {
    return LockOutcome::kTaken;
  }
  // Every local file system and network shares keep locks; the files a run makes beside the
  // result are kept apart by their sharing all the same.
  return ::GetLastError() == ERROR_LOCK_VIOLATION ? LockOutcome::kHeld : LockOutcome::kNotKept;
}

void Win32ResultFileOps::Unlock(FileHandle file) noexcept {
  OVERLAPPED at{};
  at.OffsetHigh = kLockedByteHigh;
  ::UnlockFileEx(Handle(file), 0, 1, 0, &at);
}

// A file on the disk is written where the run's last write to it ended (at its end, for an
// append), named in each write: a positioned write or read moves the handle's own position, so
// it serves no write. A pipe given as a path is written as it comes: its writes wait for the
// reader.
void Win32ResultFileOps::Write(FileHandle file, std::string_view& bytes, int) {
  const auto disk = files_.find(Handle(file));
  if (disk == files_.end()) {
    while (!bytes.empty()) {
      DWORD n = 0;
      if (!::WriteFile(Handle(file), bytes.data(),
                       static_cast<DWORD>(std::min(bytes.size(), kLargestTransfer)), &n, nullptr)) {
        throw LastSystemError();
      }
      // A device that takes nothing and reports no error has no room left.
      if (n == 0) throw IoErrorFromSystemError(ERROR_DISK_FULL);
      bytes.remove_prefix(n);
    }
    return;
  }
  unsigned long long& position = disk->second.position;
  if (disk->second.appending) position = EndOffset(file);
  while (!bytes.empty()) {
    const std::size_t n = WriteOnceAt(file, position, bytes);
    bytes.remove_prefix(n);
    position += n;
  }
}

void Win32ResultFileOps::WriteAt(FileHandle file, unsigned long long offset,
                                 std::string_view bytes) {
  while (!bytes.empty()) {
    const std::size_t n = WriteOnceAt(file, offset, bytes);
    bytes.remove_prefix(n);
    offset += n;
  }
}

std::size_t Win32ResultFileOps::ReadAt(FileHandle file, unsigned long long offset, char* buffer,
                                       std::size_t size) const {
  std::size_t got = 0;
  while (got < size) {
    OVERLAPPED at = At(offset + got);
    DWORD n = 0;
    if (!::ReadFile(Handle(file), buffer + got,
                    static_cast<DWORD>(std::min(size - got, kLargestTransfer)), &n, &at)) {
      const DWORD error = ::GetLastError();
      if (error == ERROR_HANDLE_EOF) break;
      throw IoErrorFromSystemError(error);
    }
    if (n == 0) break;
    got += n;
  }
  return got;
}

unsigned long long Win32ResultFileOps::EndOffset(FileHandle file) {
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(Handle(file), &size)) throw LastSystemError();
  return static_cast<unsigned long long>(size.QuadPart);
}

FileState Win32ResultFileOps::StateOf(FileHandle file) { return StateOfHandle(Handle(file)); }

void Win32ResultFileOps::Truncate(FileHandle file, unsigned long long length) {
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile.QuadPart = static_cast<LONGLONG>(length);
  if (!::SetFileInformationByHandle(Handle(file), FileEndOfFileInfo, &end, sizeof end)) {
    throw LastSystemError();
  }
}

void Win32ResultFileOps::Flush(FileHandle file) {
  if (!::FlushFileBuffers(Handle(file))) throw LastSystemError();
}

void Win32ResultFileOps::Close(FileHandle file) {
  files_.erase(Handle(file));
  if (!::CloseHandle(Handle(file))) throw LastSystemError();
}

void Win32ResultFileOps::CloseQuietly(FileHandle file) noexcept {
  if (file == kNoFile) return;
  files_.erase(Handle(file));
  ::CloseHandle(Handle(file));
}

// NTFS keeps its names in its own log; a folder has nothing of its own to flush.
void Win32ResultFileOps::SyncFolder(const std::string&) {}

// Not done here: the writes find their space as they go.
bool Win32ResultFileOps::Reserve(FileHandle, unsigned long long, unsigned long long) {
  return false;
}

void Win32ResultFileOps::Release(FileHandle, unsigned long long) {}

void Win32ResultFileOps::AfterWrite(FileHandle, unsigned long long, unsigned long long) noexcept {}

// Writes the front of `bytes` at `offset`; returns how many were written.
std::size_t Win32ResultFileOps::WriteOnceAt(FileHandle file, unsigned long long offset,
                                            std::string_view bytes) {
  DWORD n = 0;
  OVERLAPPED at = At(offset);
  if (!::WriteFile(Handle(file), bytes.data(),
                   static_cast<DWORD>(std::min(bytes.size(), kLargestTransfer)), &n, &at)) {
    throw LastSystemError();
  }
  if (n == 0) throw IoErrorFromSystemError(ERROR_DISK_FULL);
  return n;
}

}  // namespace platform
