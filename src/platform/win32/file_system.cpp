/*
 * Answers questions about a path from its attributes or, for identity, a briefly opened handle; a
 * failed system call gives false or nothing, so callers cannot tell a missing file from an
 * unreachable one.
 */
#include "platform/file_system.h"

#include <windows.h>

#include <string>

#include "platform/win32/wide_text.h"

namespace platform {

namespace {

// Opens `path` only to ask about it: no access, every kind of sharing, folders too.
HANDLE OpenForQuestions(const std::string& path) {
  // Without the backup flag a folder would not open; links are followed, so the identity is that
  // of what they lead to.
  return ::CreateFileW(WidePath(path).c_str(), 0,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

}  // namespace

bool IsExistingFile(const std::string& path) {
  if (path.empty()) return false;
  const DWORD attributes = ::GetFileAttributesW(WidePath(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::optional<unsigned long long> RegularFileLength(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (path.empty() ||
      !::GetFileAttributesExW(WidePath(path).c_str(), GetFileExInfoStandard, &data) ||
      (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return std::nullopt;
  }
  // Widened before the shift, which a 32-bit value could not take: high 1 and low 5 give
  // 4294967301.
  return (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

std::optional<FileIdentity> IdentityOf(const std::string& path) {
  if (path.empty()) return std::nullopt;
  HANDLE file = OpenForQuestions(path);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  const BOOL known = ::GetFileInformationByHandle(file, &info);
  ::CloseHandle(file);
  if (!known) return std::nullopt;
  // File indexes are unique only within a volume, so the serial number goes with them.
  return FileIdentity{
      info.dwVolumeSerialNumber,
      (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

}  // namespace platform
