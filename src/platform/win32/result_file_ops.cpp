// The result file's operations on Windows: sharing modes and byte-range locks keep other runs off,
// new files are named from the start (Windows has no unnamed ones), and ReplaceFile puts a staged
// file in the target's place keeping its access list. Paths are UTF-8, and go to the W calls.
#include "platform/result_file_ops.h"

#include <windows.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "platform/win32/file_facts.h"
#include "platform/win32/system_error_codes.h"
#include "platform/win32/unnamed_scratch.h"
#include "platform/win32/wide_text.h"

namespace platform {

namespace {

// ReadFile and WriteFile take 32-bit counts.
constexpr std::size_t kLargestTransfer = std::size_t{1} << 30;

// The result is shared as a file is on Linux: a program that holds it open to read or write it (a
// log viewer, a logger) may go on doing so while a run writes, and may delete or rename it only
// where it could anyway. Runs are kept apart by the byte-range lock, not by sharing.
constexpr DWORD kShareTarget = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// The files a run makes beside the result are its own: nobody else may write them, so that another
// run's look at one it found (a killed run's, or a live one's) can never come between the run's
// making it and its lock.
constexpr DWORD kShareWhileWriting = FILE_SHARE_READ | FILE_SHARE_DELETE;

// The byte locked to keep other runs off a file: far beyond any content, so that the lock stops
// no reader or writer of the bytes themselves.
constexpr DWORD kLockedByteHigh = 0x7FFFFFFF;

HANDLE Handle(FileHandle file) { return reinterpret_cast<HANDLE>(file); }
FileHandle Of(HANDLE handle) {
  return handle == INVALID_HANDLE_VALUE ? kNoFile : reinterpret_cast<FileHandle>(handle);
}

OVERLAPPED At(unsigned long long offset) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return at;
}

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

class Win32ResultFileOps final : public ResultFileOps {
 public:
  OpenedTarget OpenTarget(const std::string& path, ports::ResultMode mode) override {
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
    info_ = info;
    Track(file, mode == ports::ResultMode::kAppend);
    return target;
  }

  bool LeadsToRegularFile(const std::string& path) override {
    return platform::LeadsToRegularFile(path);
  }

  std::optional<FileIdentity> IdentityOf(const std::string& folder,
                                         const std::string& name) override {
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

  LockOutcome TryLock(FileHandle file) override {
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

  void Unlock(FileHandle file) noexcept override {
    OVERLAPPED at{};
    at.OffsetHigh = kLockedByteHigh;
    ::UnlockFileEx(Handle(file), 0, 1, 0, &at);
  }

  NewFile CreateBeside(const std::string& folder, const std::string& name,
                       const OpenedTarget* like) override {
    const std::string path = folder + name;
    if (like != nullptr && !Replaceable(like->folder + like->name)) return {};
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
      const DWORD attributes = info_.dwFileAttributes & kKeptAttributes;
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

  std::optional<FoundFile> OpenFound(const std::string& folder, const std::string& name) override {
    return OpenFoundFile(folder + name);
  }

  FileHandle CreateNamed(const std::string& folder, const std::string& name) override {
    HANDLE file =
        ::CreateFileW(WidePath(folder + name).c_str(), GENERIC_READ | GENERIC_WRITE,
                      kShareWhileWriting, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) return Tracked(file);
    const DWORD error = ::GetLastError();
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ||
        error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT) {
      return kNoFile;
    }
    throw IoErrorFromSystemError(error);
  }

  // A target that cannot be read back cannot be kept, and is refused as its own open would be.
  FileHandle OpenFormer(const std::string& path, const OpenedTarget& target) override {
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

  FileHandle OpenScratch() override { return Tracked(OpenUnnamedScratch()); }

  // A file on the disk is written where the run's last write to it ended (at its end, for an
  // append), named in each write: a positioned write or read moves the handle's own position, so
  // it serves no write. A pipe given as a path is written as it comes: its writes wait for the
  // reader.
  void Write(FileHandle file, std::string_view& bytes, int) override {
    const auto disk = files_.find(Handle(file));
    if (disk == files_.end()) {
      while (!bytes.empty()) {
        DWORD n = 0;
        if (!::WriteFile(Handle(file), bytes.data(),
                         static_cast<DWORD>(std::min(bytes.size(), kLargestTransfer)), &n,
                         nullptr)) {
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

  void WriteAt(FileHandle file, unsigned long long offset, std::string_view bytes) override {
    while (!bytes.empty()) {
      const std::size_t n = WriteOnceAt(file, offset, bytes);
      bytes.remove_prefix(n);
      offset += n;
    }
  }

  std::size_t ReadAt(FileHandle file, unsigned long long offset, char* buffer,
                     std::size_t size) const override {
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

  unsigned long long EndOffset(FileHandle file) override {
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(Handle(file), &size)) throw LastSystemError();
    return static_cast<unsigned long long>(size.QuadPart);
  }

  FileState StateOf(FileHandle file) override { return StateOfHandle(Handle(file)); }

  void Truncate(FileHandle file, unsigned long long length) override {
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = static_cast<LONGLONG>(length);
    if (!::SetFileInformationByHandle(Handle(file), FileEndOfFileInfo, &end, sizeof end)) {
      throw LastSystemError();
    }
  }

  void Flush(FileHandle file) override {
    if (!::FlushFileBuffers(Handle(file))) throw LastSystemError();
  }

  void Close(FileHandle file) override {
    files_.erase(Handle(file));
    if (!::CloseHandle(Handle(file))) throw LastSystemError();
  }

  void CloseQuietly(FileHandle file) noexcept override {
    if (file == kNoFile) return;
    files_.erase(Handle(file));
    ::CloseHandle(Handle(file));
  }

  // NTFS keeps its names in its own log; a folder has nothing of its own to flush.
  void SyncFolder(const std::string&) override {}

  bool Publish(NewFile& file, const std::string& folder, const std::string& stagedName,
               const std::string& name) override {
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

  ReplaceOutcome Replace(NewFile& staged, FileHandle& target, const std::string& folder,
                         const std::string& stagedName, const std::string& name) override {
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

  std::vector<std::string> NamesEndingIn(const std::string& folder,
                                         const std::string& suffix) override {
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

  void Remove(const std::string& folder, const std::string& name) override {
    if (!::DeleteFileW(WidePath(folder + name).c_str()) &&
        ::GetLastError() != ERROR_FILE_NOT_FOUND) {
      throw LastSystemError();
    }
  }

  // Not done here: the writes find their space as they go.
  bool Reserve(FileHandle, unsigned long long, unsigned long long) override { return false; }
  void Release(FileHandle, unsigned long long) override {}

  void AfterWrite(FileHandle, unsigned long long, unsigned long long) noexcept override {}

 private:
  // A file on the disk, which every write names its offset in.
  struct DiskFile {
    // Where the next write goes.
    unsigned long long position = 0;
    // Every write goes to the end, wherever that is then.
    bool appending = false;
  };

  void Track(HANDLE file, bool appending) { files_[file] = {0, appending}; }
  FileHandle Tracked(HANDLE file) {
    Track(file, false);
    return Of(file);
  }

  // Writes the front of `bytes` at `offset`; returns how many were written.
  static std::size_t WriteOnceAt(FileHandle file, unsigned long long offset,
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

  // Replacing takes the right to delete the target, which a program holding it open without
  // sharing that right denies; writing in place is then still possible. A second name would keep
  // the old content, and a link would be replaced instead of the file it leads to.
  bool Replaceable(const std::string& path) const {
    if (info_.nNumberOfLinks != 1 || (info_.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
      return false;
    }
    HANDLE deletable = ::CreateFileW(WidePath(path).c_str(), DELETE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (deletable == INVALID_HANDLE_VALUE) return false;
    ::CloseHandle(deletable);
    return true;
  }

  BY_HANDLE_FILE_INFORMATION info_{};
  std::map<HANDLE, DiskFile> files_;
};

}  // namespace

std::unique_ptr<ResultFileOps> SystemResultFileOps() {
  return std::make_unique<Win32ResultFileOps>();
}

}  // namespace platform
