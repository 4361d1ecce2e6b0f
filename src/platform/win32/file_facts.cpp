#include "platform/win32/file_facts.h"

#include <aclapi.h>

#include <memory>
#include <vector>

#include "platform/win32/system_error_codes.h"
#include "platform/win32/wide_text.h"

namespace platform {

namespace {

unsigned long long Join(DWORD high, DWORD low) {
  return (static_cast<unsigned long long>(high) << 32) | low;
}

// Whether the file's owner is the user this process runs as.
bool OwnedByRunningUser(HANDLE file) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (::GetSecurityInfo(file, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr,
                        nullptr, &descriptor) != ERROR_SUCCESS) {
    return false;
  }
  bool same = false;
  HANDLE token = nullptr;
  if (::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) {
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> user(size);
    if (size != 0 && ::GetTokenInformation(token, TokenUser, user.data(), size, &size)) {
      same = ::EqualSid(owner, reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid) != 0;
    }
    ::CloseHandle(token);
  }
  ::LocalFree(descriptor);
  return same;
}

}  // namespace

unsigned long long IncarnationFrom(const BY_HANDLE_FILE_INFORMATION& info) {
  // Wine gives the Unix change time as the creation time, which every write moves: there it tells
  // nothing, and the file ID (the Unix inode) and the journal's record of the file's state have to
  // do. NTFS's file IDs carry a sequence number of their own that a reused record does not repeat.
  static const bool creationTimeKept =
      ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") == nullptr;
  if (!creationTimeKept) return 0;
  return Join(info.ftCreationTime.dwHighDateTime, info.ftCreationTime.dwLowDateTime);
}

FileState StateOfHandle(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(file, &info)) throw LastSystemError();
  return {Join(info.nFileSizeHigh, info.nFileSizeLow),
          Join(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime)};
}

std::optional<FoundFile> OpenFoundFile(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesW(WidePath(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return std::nullopt;
    return FoundFile{};
  }
  FoundFile found;
  if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) return found;
  const auto open = [&](DWORD access) {
    return ::CreateFileW(WidePath(path).c_str(), access,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  };
  // Written only where it is the running user's (checked below); a file that refuses writing is
  // still looked at.
  HANDLE file = open(GENERIC_READ | GENERIC_WRITE);
  if (file == INVALID_HANDLE_VALUE) file = open(GENERIC_READ);
  if (file == INVALID_HANDLE_VALUE) return found;
  BY_HANDLE_FILE_INFORMATION info{};
  if (::GetFileType(file) != FILE_TYPE_DISK || !::GetFileInformationByHandle(file, &info) ||
      (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
    ::CloseHandle(file);
    return found;
  }
  found.file = reinterpret_cast<FileHandle>(file);
  found.regular = true;
  found.links = info.nNumberOfLinks;
  found.ownedByRunningUser = OwnedByRunningUser(file);
  return found;
}

bool LeadsToRegularFile(const std::string& path) {
  // A device or pipe path ("\\.\pipe\name", "CON") is never a regular file; asking for its
  // attributes would not open it.
  const DWORD attributes = ::GetFileAttributesW(WidePath(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return false;
  }
  return path.rfind("\\\\.\\", 0) != 0 && path.rfind("//./", 0) != 0;
}

}  // namespace platform
