// The result file's operations on Windows: sharing modes and byte-range locks keep other runs off,
// new files are named from the start (Windows has no unnamed ones), and ReplaceFile puts a staged
// file in the target's place keeping its access list. Paths are UTF-8, and go to the W calls.
#include <windows.h>

#include <string>
#include <vector>

#include "platform/win32/file_facts.h"
#include "platform/win32/system_error_codes.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/win32_result_file_ops.h"

namespace platform {

namespace {

// The result is shared as a file is on Linux: a program that holds it open to read or write it (a
// log viewer, a logger) may go on doing so while a run writes, and may delete or rename it only
// where it could anyway. Runs are kept apart by the byte-range lock, not by sharing.
constexpr DWORD kShareTarget = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// The files a run makes beside the result are its own: nobody else may write them, so that another
// run's look at one it found (a killed run's, or a live one's) can never come between the run's
// making it and its lock.
constexpr DWORD kShareWhileWriting = FILE_SHARE_READ | FILE_SHARE_DELETE;

// Another run holds the file: the error every second run gets.
[[noreturn]] void ThrowOpenError(DWORD error) {
  if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) throw BusyResultError();
  throw IoErrorFromSystemError(error);
}

// Windows writes no file that has the read-only attribute, for anyone. Asked here as well, so that
// a file system that lets a privileged user through (wine as root, over POSIX permissions) refuses
// it as Windows does.
bool IsReadOnly(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesW(WidePath(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
         (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

std::string FolderOf(const std::string& path) {
  const std::size_t separator = path.find_last_of("\\/:");
  return separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
}

FileIdentity IdentityFrom(const BY_HANDLE_FILE_INFORMATION& info) {
  return {info.dwVolumeSerialNumber,
          (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

}  // namespace

OpenedTarget Win32ResultFileOps::OpenTarget(const std::string& path, ports::ResultMode mode) {
  OpenedTarget target;
  // New names go beside the whole path: ReplaceFile refuses a bare relative name (under wine).
  const std::string whole = WholePath(path);
  target.folder = FolderOf(whole);
  target.name = whole.substr(target.folder.size());
  if (IsReadOnly(path)) throw IoErrorFromSystemError(ERROR_ACCESS_DENIED);
  // Opening for writing without emptying proves that the target may be written at all.
  HANDLE file = ::CreateFileW(WidePath(path).c_str(), GENERIC_WRITE, kShareTarget, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) return target;
    ThrowOpenError(error);
  }
  target.file = Of(file);
  if (::GetFileType(file) != FILE_TYPE_DISK) {
    target.shape = OpenedTarget::Shape::kOther;
    return target;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(file, &info)) {
    const DWORD error = ::GetLastError();
    ::CloseHandle(file);
    throw IoErrorFromSystemError(error);
  }
  target.shape = OpenedTarget::Shape::kRegular;
  target.identity = IdentityFrom(info);
  target.incarnation = IncarnationFrom(info);
  Track(file, mode == ports::ResultMode::kAppend);
  files_[file].info = info;
  return target;
}

bool Win32ResultFileOps::LeadsToRegularFile(const std::string& path) {
  return platform::LeadsToRegularFile(path);
}

std::optional<FileIdentity> Win32ResultFileOps::IdentityOf(const std::string& folder,
                                                           const std::string& name) {
  HANDLE file = ::CreateFileW(WidePath(folder + name).c_str(), 0,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool known = ::GetFileInformationByHandle(file, &info) != 0;
  ::CloseHandle(file);
  if (!known) return std::nullopt;
  return IdentityFrom(info);
}

NewFile Win32ResultFileOps::CreateBeside(const std::string& folder, const std::string& name,
                                         const OpenedTarget* like) {
  const std::string path = folder + name;
  if (like != nullptr && !Replaceable(like->folder + like->name, InfoOf(like->file))) return {};
  HANDLE file =
      ::CreateFileW(WidePath(path).c_str(), GENERIC_READ | GENERIC_WRITE, kShareWhileWriting,
                    nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) {
      NewFile taken;
      taken.nameTaken = true;
      return taken;
    }
    if (like != nullptr) return {};
    ThrowOpenError(error);
  }
  if (like != nullptr) {
    // The new file takes the target's attributes itself, not only through ReplaceFile, which
    // not every implementation of it carries over.
    constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                      FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    const DWORD attributes = InfoOf(like->file).dwFileAttributes & kKeptAttributes;
    if (!::SetFileAttributesW(WidePath(path).c_str(),
                              attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL)) {
      ::CloseHandle(file);
      ::DeleteFileW(WidePath(path).c_str());
      return {};
    }
  }
  Track(file, false);
  return {Of(file), true};
}

std::optional<FoundFile> Win32ResultFileOps::OpenFound(const std::string& folder,
                                                       const std::string& name) {
  return OpenFoundFile(folder + name);
}

FileHandle Win32ResultFileOps::CreateNamed(const std::string& folder, const std::string& name) {
  HANDLE file =
      ::CreateFileW(WidePath(folder + name).c_str(), GENERIC_READ | GENERIC_WRITE,
                    kShareWhileWriting, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) return Tracked(file);
  const DWORD error = ::GetLastError();
  if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS || error == ERROR_ACCESS_DENIED ||
      error == ERROR_WRITE_PROTECT) {
    return kNoFile;
  }
  throw IoErrorFromSystemError(error);
}

// A target that cannot be read back cannot be kept, and is refused as its own open would be.
FileHandle Win32ResultFileOps::OpenFormer(const std::string& path, const OpenedTarget& target) {
  HANDLE reader = ::CreateFileW(WidePath(path).c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (reader == INVALID_HANDLE_VALUE) throw LastSystemError();
  BY_HANDLE_FILE_INFORMATION opened{};
  if (!::GetFileInformationByHandle(reader, &opened)) {
    const DWORD error = ::GetLastError();
    ::CloseHandle(reader);
    throw IoErrorFromSystemError(error);
  }
  // The name was given to another file between the two opens.
  if (IdentityFrom(opened) != target.identity) {
    ::CloseHandle(reader);
    return kNoFile;
  }
  return Tracked(reader);
}

bool Win32ResultFileOps::Publish(NewFile& file, const std::string& folder,
                                 const std::string& stagedName, const std::string& name) {
  // Without MOVEFILE_REPLACE_EXISTING: a file made under the name meanwhile stays.
  if (!::MoveFileExW(WidePath(folder + stagedName).c_str(), WidePath(folder + name).c_str(),
                     MOVEFILE_WRITE_THROUGH)) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) return false;
    ThrowOpenError(error);
  }
  file.named = false;
  return true;
}

ReplaceOutcome Win32ResultFileOps::Replace(NewFile& staged, FileHandle& target,
                                           const std::string& folder, const std::string& stagedName,
                                           const std::string& name) {
  // ReplaceFile opens both files itself, and would find them held without the sharing it asks.
  files_.erase(Handle(staged.file));
  if (!::CloseHandle(Handle(staged.file))) {
    staged.file = kNoFile;
    throw LastSystemError();
  }
  staged.file = kNoFile;
  CloseQuietly(target);
  target = kNoFile;
  // ReplaceFile keeps the replaced file's attributes, access list and creation time; where it
  // fails, both files are as they were.
  if (!::ReplaceFileW(WidePath(folder + name).c_str(), WidePath(folder + stagedName).c_str(),
                      nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
    throw LastSystemError();
  }
  return ReplaceOutcome::kReplaced;
}

std::vector<std::string> Win32ResultFileOps::NamesEndingIn(const std::string& folder,
                                                           const std::string& suffix) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW found{};
  HANDLE search = ::FindFirstFileW(WidePath(folder + "*" + suffix).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    if (::GetLastError() == ERROR_FILE_NOT_FOUND) return names;
    throw LastSystemError();
  }
  do {
    names.push_back(Utf8FromWide(found.cFileName));
  } while (::FindNextFileW(search, &found));
  const DWORD error = ::GetLastError();
  ::FindClose(search);
  if (error != ERROR_NO_MORE_FILES) throw IoErrorFromSystemError(error);
  return names;
}

void Win32ResultFileOps::Remove(const std::string& folder, const std::string& name) {
  if (!::DeleteFileW(WidePath(folder + name).c_str()) && ::GetLastError() != ERROR_FILE_NOT_FOUND) {
    throw LastSystemError();
  }
}

// Replacing takes the right to delete the target, which a program holding it open without
// sharing that right denies; writing in place is then still possible. A second name would keep
// the old content, and a link would be replaced instead of the file it leads to.
bool Win32ResultFileOps::Replaceable(const std::string& path,
                                     const BY_HANDLE_FILE_INFORMATION& info) const {
  if (info.nNumberOfLinks != 1 || (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    return false;
  }
  HANDLE deletable = ::CreateFileW(WidePath(path).c_str(), DELETE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (deletable == INVALID_HANDLE_VALUE) return false;
  ::CloseHandle(deletable);
  return true;
}

const BY_HANDLE_FILE_INFORMATION& Win32ResultFileOps::InfoOf(FileHandle file) const {
  static const BY_HANDLE_FILE_INFORMATION kNone{};
  const auto disk = files_.find(Handle(file));
  return disk == files_.end() ? kNone : disk->second.info;
}

std::unique_ptr<ResultFileOps> SystemResultFileOps() {
  return std::make_unique<Win32ResultFileOps>();
}

}  // namespace platform
