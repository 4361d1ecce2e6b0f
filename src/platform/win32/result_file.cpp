#include "platform/result_file.h"

#include <windows.h>

#include <algorithm>
#include <string>

#include "platform/win32/system_error_codes.h"

namespace platform {

namespace {

// WriteFile takes a 32-bit count.
constexpr std::size_t kLargestWrite = 1u << 30;

HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(fd)); }
// Handles are kernel object indexes that fit an int, as file descriptors do.
int FdOf(HANDLE file) { return static_cast<int>(reinterpret_cast<std::intptr_t>(file)); }

// Readers may look at the result while it is written; nobody else may write it meanwhile.
constexpr DWORD kShareWhileWriting = FILE_SHARE_READ;

// Windows writes no file that has the read-only attribute, for anyone. Asked here as well, so that
// a file system that lets a privileged user through (wine as root, over POSIX permissions) refuses
// it as Windows does.
bool IsReadOnly(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
         (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

HANDLE OpenForWriting(const std::string& path, DWORD disposition) {
  if (IsReadOnly(path)) {
    ::SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  return ::CreateFileA(path.c_str(), GENERIC_WRITE, kShareWhileWriting, nullptr, disposition,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

// A name beside `target` that no file has yet, created empty.
HANDLE CreateTemporaryBeside(const std::string& target, std::string& temporary) {
  const std::size_t separator = target.find_last_of("\\/");
  const std::string folder =
      separator == std::string::npos ? std::string() : target.substr(0, separator + 1);
  const std::string name = target.substr(folder.size());
  for (unsigned attempt = 0;; ++attempt) {
    temporary = folder + "~" + name + "." + std::to_string(::GetCurrentProcessId()) + "-" +
                std::to_string(attempt) + ".tmp";
    HANDLE file = ::CreateFileA(temporary.c_str(), GENERIC_WRITE, kShareWhileWriting, nullptr,
                                CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) return file;
    const DWORD error = ::GetLastError();
    if ((error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) || attempt == 99) {
      temporary.clear();
      throw IoErrorFromSystemError(error);
    }
  }
}

}  // namespace

ResultFile::ResultFile(const std::string& path, ResultMode mode) {
  if (mode == ResultMode::kRewrite) {
    HANDLE file = OpenForWriting(path, CREATE_ALWAYS);
    if (file == INVALID_HANDLE_VALUE) throw LastSystemError();
    fd_ = FdOf(file);
    return;
  }
  if (mode == ResultMode::kAppend) {
    HANDLE file = OpenForWriting(path, OPEN_ALWAYS);
    if (file == INVALID_HANDLE_VALUE) throw LastSystemError();
    fd_ = FdOf(file);
    LARGE_INTEGER nowhere{};
    if (!::SetFilePointerEx(file, nowhere, nullptr, FILE_END)) {
      const DWORD error = ::GetLastError();
      ::CloseHandle(file);
      fd_ = -1;
      throw IoErrorFromSystemError(error);
    }
    return;
  }
  // A replacement is only made for a file that could have been written directly: opening it for
  // writing, without emptying it, is refused for the read-only attribute and for a file another
  // program holds without sharing, as a direct rewrite would be.
  HANDLE original = OpenForWriting(path, OPEN_EXISTING);
  if (original == INVALID_HANDLE_VALUE) throw LastSystemError();
  ::CloseHandle(original);
  replacedPath_ = path;
  fd_ = FdOf(CreateTemporaryBeside(path, temporaryPath_));
}

ResultFile::~ResultFile() {
  if (fd_ != -1) ::CloseHandle(HandleOf(fd_));
  if (!temporaryPath_.empty()) ::DeleteFileA(temporaryPath_.c_str());
}

void ResultFile::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    const DWORD size = static_cast<DWORD>(std::min(bytes.size(), kLargestWrite));
    if (!::WriteFile(HandleOf(fd_), bytes.data(), size, &written, nullptr)) {
      throw LastSystemError();
    }
    // A device that takes nothing and reports no error has no room left.
    if (written == 0) throw IoErrorFromSystemError(ERROR_DISK_FULL);
    bytes.remove_prefix(written);
  }
}

void ResultFile::Close() {
  HANDLE file = HandleOf(fd_);
  fd_ = -1;
  if (!temporaryPath_.empty() && !::FlushFileBuffers(file)) {
    const DWORD error = ::GetLastError();
    ::CloseHandle(file);
    throw IoErrorFromSystemError(error);
  }
  if (!::CloseHandle(file)) throw LastSystemError();
  if (temporaryPath_.empty()) return;
  // ReplaceFile keeps the replaced file's attributes, access list and creation time.
  if (!::ReplaceFileA(replacedPath_.c_str(), temporaryPath_.c_str(), nullptr,
                      REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
    throw LastSystemError();
  }
  temporaryPath_.clear();
}

}  // namespace platform
