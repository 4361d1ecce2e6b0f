#include "platform/result_file.h"

#include <windows.h>

#include <algorithm>
#include <string>

#include "platform/win32/system_error_codes.h"

namespace platform {

namespace {

// Former bytes up to this size are kept in memory; an ordinary result file is far smaller.
constexpr unsigned long long kFormerBytesInMemory = 1ull << 20;
constexpr std::size_t kCopyChunk = std::size_t{1} << 20;
// Restoring runs while an error is on its way and may not allocate, so it copies through the stack.
constexpr std::size_t kRestoreChunk = std::size_t{64} << 10;
// ReadFile and WriteFile take 32-bit counts.
constexpr std::size_t kLargestTransfer = std::size_t{1} << 30;

// While the run writes, others may read the result, and may delete or rename it only where they
// could anyway; nobody else may write it.
constexpr DWORD kShareWhileWriting = FILE_SHARE_READ | FILE_SHARE_DELETE;

OVERLAPPED At(unsigned long long offset) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return at;
}

void CloseQuietly(HANDLE& file) {
  if (file != INVALID_HANDLE_VALUE) ::CloseHandle(file);
  file = INVALID_HANDLE_VALUE;
}

// 0, or the error of the close that failed.
DWORD CloseReporting(HANDLE& file) {
  const BOOL closed = ::CloseHandle(file);
  file = INVALID_HANDLE_VALUE;
  return closed ? 0 : ::GetLastError();
}

// Windows writes no file that has the read-only attribute, for anyone. Asked here as well, so that
// a file system that lets a privileged user through (wine as root, over POSIX permissions) refuses
// it as Windows does.
bool IsReadOnly(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
         (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

// Up to `size` bytes at `offset`, short only at the end of the file.
std::size_t ReadFully(HANDLE file, unsigned long long offset, char* buffer, std::size_t size) {
  std::size_t got = 0;
  while (got < size) {
    OVERLAPPED at = At(offset + got);
    DWORD n = 0;
    if (!::ReadFile(file, buffer + got, static_cast<DWORD>(std::min(size - got, kLargestTransfer)),
                    &n, &at)) {
      const DWORD error = ::GetLastError();
      if (error == ERROR_HANDLE_EOF) break;
      throw IoErrorFromSystemError(error);
    }
    if (n == 0) break;
    got += n;
  }
  return got;
}

// Writes at the file's position, or at `offset` when one is given. Returns 0, or the error of the
// write that failed; `count` grows by every byte written, so that it stays right when a write fails
// after others went through.
DWORD WriteAll(HANDLE file, const char* bytes, std::size_t size, unsigned long long& count,
               const unsigned long long* offset = nullptr) {
  while (size > 0) {
    DWORD n = 0;
    OVERLAPPED at = At(offset != nullptr ? *offset + count : 0);
    if (!::WriteFile(file, bytes, static_cast<DWORD>(std::min(size, kLargestTransfer)), &n,
                     offset != nullptr ? &at : nullptr)) {
      return ::GetLastError();
    }
    // A device that takes nothing and reports no error has no room left.
    if (n == 0) return ERROR_DISK_FULL;
    bytes += n;
    size -= n;
    count += n;
  }
  return 0;
}

bool CutAt(HANDLE file, unsigned long long length) {
  LARGE_INTEGER at{};
  at.QuadPart = static_cast<LONGLONG>(length);
  return ::SetFilePointerEx(file, at, nullptr, FILE_BEGIN) && ::SetEndOfFile(file);
}

std::string FolderOf(const std::string& path) {
  const std::size_t separator = path.find_last_of("\\/:");
  return separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
}

// A file in the system's temporary folder that goes away when it is closed, so that it can never
// be left over.
HANDLE OpenFileGoneOnClose() {
  char folder[MAX_PATH + 1] = {};
  if (::GetTempPathA(sizeof folder, folder) == 0) return INVALID_HANDLE_VALUE;
  char name[MAX_PATH + 1] = {};
  if (::GetTempFileNameA(folder, "vot", 0, name) == 0) return INVALID_HANDLE_VALUE;
  HANDLE file =
      ::CreateFileA(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_ALWAYS,
                    FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) ::DeleteFileA(name);
  return file;
}

// A new file beside `target` whose name no other file has, or INVALID_HANDLE_VALUE.
HANDLE CreateTemporaryBeside(const std::string& target, std::string& temporaryPath) {
  const std::string folder = FolderOf(target);
  const std::string name = target.substr(folder.size());
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    temporaryPath = folder + "~" + name + "." + std::to_string(::GetCurrentProcessId()) + "-" +
                    std::to_string(attempt) + ".tmp";
    HANDLE file = ::CreateFileA(temporaryPath.c_str(), GENERIC_WRITE, kShareWhileWriting, nullptr,
                                CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) return file;
    const DWORD error = ::GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
  }
  temporaryPath.clear();
  return INVALID_HANDLE_VALUE;
}

bool SameFile(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
  return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

}  // namespace

class ResultFile::Target {
 public:
  enum class Kind {
    kCreated,   // made by this run; removed again
    kAppended,  // cut back to its former length
    kStaged,    // a new file beside it takes its place on Commit
    kInPlace,   // overwritten; its former bytes are written back
    kUnkept,    // a device or pipe: nothing to keep
  };

  Target(const std::string& path, ResultMode mode) {
    // A constructor that throws is not followed by the destructor, so it cleans up here.
    try {
      OpenTarget(path, mode);
    } catch (...) {
      Restore();
      CloseQuietly(file_);
      CloseQuietly(formerCopy_);
      throw;
    }
  }

  ~Target() {
    if (!committed_) Restore();
    CloseQuietly(file_);
    CloseQuietly(formerCopy_);
  }

  Target(const Target&) = delete;
  Target& operator=(const Target&) = delete;

  void Write(std::string_view bytes) {
    if (kind_ == Kind::kAppended && !appendStartKnown_) {
      // Where the first write lands, not the length at opening, is what is cut back to: someone
      // may have shortened the file meanwhile, and cutting back must not lengthen it again.
      LARGE_INTEGER end{};
      if (!::SetFilePointerEx(file_, LARGE_INTEGER{}, &end, FILE_END)) Fail(::GetLastError());
      formerLength_ = static_cast<unsigned long long>(end.QuadPart);
      appendStartKnown_ = true;
    }
    if (DWORD error = WriteAll(file_, bytes.data(), bytes.size(), written_); error != 0) {
      Fail(error);
    }
  }

  void Commit() {
    switch (kind_) {
      case Kind::kStaged:
        if (!::FlushFileBuffers(file_)) Fail(::GetLastError());
        if (DWORD error = CloseReporting(file_); error != 0) Fail(error);
        // ReplaceFile keeps the replaced file's attributes, access list and creation time; where
        // it fails, both files are as they were.
        if (!::ReplaceFileA(stagedTarget_.c_str(), temporaryPath_.c_str(), nullptr,
                            REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
          Fail(::GetLastError());
        }
        temporaryPath_.clear();
        break;
      case Kind::kInPlace:
        if (!CutAt(file_, written_)) Fail(::GetLastError());
        // Bytes beyond the new end are gone now, and must all be put back if flushing fails.
        cutShort_ = true;
        [[fallthrough]];
      case Kind::kAppended:
        // Flushed while the former state can still be restored through the open file; once the
        // bytes are on the disk, a failing close cannot lose them, so it goes unreported.
        if (!::FlushFileBuffers(file_)) Fail(::GetLastError());
        CloseQuietly(file_);
        break;
      case Kind::kCreated:
      case Kind::kUnkept:
        if (DWORD error = CloseReporting(file_); error != 0) Fail(error);
        break;
    }
    committed_ = true;
  }

  bool OverwritesInPlace() const { return kind_ == Kind::kInPlace; }

  std::size_t ReadFormer(unsigned long long offset, char* buffer, std::size_t size) const {
    if (offset >= formerLength_) return 0;
    size = static_cast<std::size_t>(std::min<unsigned long long>(size, formerLength_ - offset));
    if (formerCopy_ == INVALID_HANDLE_VALUE) {
      std::copy_n(formerBytes_.data() + offset, size, buffer);
      return size;
    }
    return ReadFully(formerCopy_, offset, buffer, size);
  }

 private:
  void OpenTarget(const std::string& path, ResultMode mode) {
    if (IsReadOnly(path)) throw IoErrorFromSystemError(ERROR_ACCESS_DENIED);
    // Opening for writing without emptying proves that the target may be written at all.
    file_ = ::CreateFileA(path.c_str(), GENERIC_WRITE, kShareWhileWriting, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
    while (file_ == INVALID_HANDLE_VALUE) {
      if (::GetLastError() != ERROR_FILE_NOT_FOUND) throw LastSystemError();
      file_ = ::CreateFileA(path.c_str(), GENERIC_WRITE, kShareWhileWriting, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
      if (file_ != INVALID_HANDLE_VALUE) {
        kind_ = Kind::kCreated;
        createdPath_ = path;
        return;
      }
      if (::GetLastError() != ERROR_FILE_EXISTS) throw LastSystemError();
      // Made by someone else meanwhile: open that one.
      file_ = ::CreateFileA(path.c_str(), GENERIC_WRITE, kShareWhileWriting, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileType(file_) != FILE_TYPE_DISK) {
      kind_ = Kind::kUnkept;
    } else if (!::GetFileInformationByHandle(file_, &info)) {
      throw LastSystemError();
    } else if (mode == ResultMode::kAppend) {
      kind_ = Kind::kAppended;
    } else if (!Stage(path, info)) {
      KeepFormerBytes(path, info);
      kind_ = Kind::kInPlace;
    }
  }

  // Restores before reporting, so that the error leaves every file as it was.
  [[noreturn]] void Fail(DWORD error) {
    Restore();
    committed_ = true;
    throw IoErrorFromSystemError(error);
  }

  // Prepares the new file that replaces the target on Commit, where the replacement changes
  // nothing but the content; false where the target must be rewritten in place.
  bool Stage(const std::string& path, const BY_HANDLE_FILE_INFORMATION& target) {
    // A second name would keep the old content, and a link would be replaced instead of the file
    // it leads to.
    if (target.nNumberOfLinks != 1 || (target.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
      return false;
    }
    // Replacing takes the right to delete the target, which a program holding it open without
    // sharing that right denies; writing in place is then still possible.
    HANDLE deletable =
        ::CreateFileA(path.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (deletable == INVALID_HANDLE_VALUE) return false;
    ::CloseHandle(deletable);
    std::string temporaryPath;
    HANDLE temporary = CreateTemporaryBeside(path, temporaryPath);
    if (temporary == INVALID_HANDLE_VALUE) return false;
    // The new file takes the target's attributes itself, not only through ReplaceFile, which not
    // every implementation of it carries over.
    constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                      FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    const DWORD attributes = target.dwFileAttributes & kKeptAttributes;
    if (!::SetFileAttributesA(temporaryPath.c_str(),
                              attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL)) {
      ::CloseHandle(temporary);
      ::DeleteFileA(temporaryPath.c_str());
      return false;
    }
    // Only opened to prove the target writable; nothing went through it.
    CloseQuietly(file_);
    file_ = temporary;
    temporaryPath_ = std::move(temporaryPath);
    stagedTarget_ = path;
    kind_ = Kind::kStaged;
    return true;
  }

  // Keeps the bytes the target holds, for writing them back. A target that cannot be read back
  // cannot be kept, and is refused as its own open would be refused.
  void KeepFormerBytes(const std::string& path, const BY_HANDLE_FILE_INFORMATION& target) {
    HANDLE reader = ::CreateFileA(path.c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (reader == INVALID_HANDLE_VALUE) throw LastSystemError();
    try {
      BY_HANDLE_FILE_INFORMATION opened{};
      if (!::GetFileInformationByHandle(reader, &opened)) throw LastSystemError();
      // The name was given to another file between the two opens.
      if (!SameFile(opened, target)) throw IoErrorFromSystemError(ERROR_ACCESS_DENIED);
      CopyFormerBytes(reader, (static_cast<unsigned long long>(opened.nFileSizeHigh) << 32) |
                                  opened.nFileSizeLow);
    } catch (...) {
      CloseQuietly(reader);
      throw;
    }
    CloseQuietly(reader);
  }

  void CopyFormerBytes(HANDLE reader, unsigned long long length) {
    if (length <= kFormerBytesInMemory) {
      formerBytes_.resize(static_cast<std::size_t>(length));
      formerBytes_.resize(ReadFully(reader, 0, formerBytes_.data(), formerBytes_.size()));
      formerLength_ = formerBytes_.size();
      return;
    }
    formerCopy_ = OpenFileGoneOnClose();
    if (formerCopy_ == INVALID_HANDLE_VALUE) throw LastSystemError();
    std::string chunk(kCopyChunk, '\0');
    unsigned long long copied = 0;
    for (;;) {
      const std::size_t got = ReadFully(reader, copied, chunk.data(), chunk.size());
      if (got == 0) break;
      if (DWORD error = WriteAll(formerCopy_, chunk.data(), got, copied); error != 0) {
        throw IoErrorFromSystemError(error);
      }
    }
    formerLength_ = copied;
  }

  // Puts the former state back as well as the system allows; nothing is reported from here.
  void Restore() noexcept {
    switch (kind_) {
      case Kind::kCreated:
        CloseQuietly(file_);
        if (!createdPath_.empty()) ::DeleteFileA(createdPath_.c_str());
        break;
      case Kind::kAppended:
        if (file_ != INVALID_HANDLE_VALUE && appendStartKnown_) CutAt(file_, formerLength_);
        break;
      case Kind::kStaged:
        CloseQuietly(file_);
        if (!temporaryPath_.empty()) ::DeleteFileA(temporaryPath_.c_str());
        temporaryPath_.clear();
        break;
      case Kind::kInPlace:
        if (file_ != INVALID_HANDLE_VALUE) PutFormerBytesBack();
        break;
      case Kind::kUnkept:
        break;
    }
  }

  // Only what was overwritten goes back; a write that failed wrote nothing.
  void PutFormerBytesBack() noexcept {
    const unsigned long long end = cutShort_ ? formerLength_ : std::min(written_, formerLength_);
    char chunk[kRestoreChunk];
    for (unsigned long long at = 0; at < end;) {
      const std::size_t size =
          static_cast<std::size_t>(std::min<unsigned long long>(kRestoreChunk, end - at));
      std::size_t got = 0;
      try {
        got = ReadFormer(at, chunk, size);
      } catch (...) {
        break;
      }
      if (got == 0) break;
      unsigned long long put = 0;
      if (WriteAll(file_, chunk, got, put, &at) != 0) break;
      at += got;
    }
    if (written_ > formerLength_ || cutShort_) CutAt(file_, formerLength_);
  }

  Kind kind_ = Kind::kUnkept;
  HANDLE file_ = INVALID_HANDLE_VALUE;
  bool committed_ = false;
  unsigned long long written_ = 0;
  std::string createdPath_;
  std::string temporaryPath_;
  std::string stagedTarget_;
  // kAppended: the length to cut back to; kInPlace: the length of the kept bytes.
  unsigned long long formerLength_ = 0;
  std::string formerBytes_;
  HANDLE formerCopy_ = INVALID_HANDLE_VALUE;
  bool cutShort_ = false;
  bool appendStartKnown_ = false;
};

ResultFile::ResultFile(const std::string& path, ResultMode mode) {
  // An empty name is refused as an invalid one, as opening it would be.
  if (path.empty()) throw IoErrorFromSystemError(ERROR_PATH_NOT_FOUND);
  target_ = std::make_unique<Target>(path, mode);
}

ResultFile::~ResultFile() = default;

void ResultFile::Write(std::string_view bytes) { target_->Write(bytes); }

// A pipe given as a path is written like a file: its writes wait for the reader.
std::size_t ResultFile::WriteWithin(std::string_view bytes, std::chrono::milliseconds) {
  target_->Write(bytes);
  return bytes.size();
}

void ResultFile::Commit() { target_->Commit(); }

bool ResultFile::OverwritesInPlace() const { return target_->OverwritesInPlace(); }

std::size_t ResultFile::ReadFormer(unsigned long long offset, char* buffer,
                                   std::size_t size) const {
  return target_->ReadFormer(offset, buffer, size);
}

}  // namespace platform
