#include "platform/result_file.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <mutex>

#include "platform/errno_codes.h"
#include "platform/posix/interrupted_calls.h"

namespace platform {

namespace {

constexpr mode_t kNewFileMode = 0666;  // narrowed by the user's umask, as for any new file
// Former bytes up to this size are kept in memory; an ordinary result file is far smaller.
constexpr unsigned long long kFormerBytesInMemory = 1ull << 20;
constexpr std::size_t kCopyChunk = std::size_t{1} << 20;
// Restoring runs while an error is on its way and may not allocate, so it copies through the stack.
constexpr std::size_t kRestoreChunk = std::size_t{64} << 10;
// Written bytes are sent on to the disk this many at a time: small enough that waiting for one step
// on a slow disk (a USB stick, a network share) keeps the caller waiting for a moment only.
constexpr unsigned long long kWritebackStep = 1ull << 20;

// A size limit and a vanished pipe reader would otherwise kill the program in the middle of a
// write, leaving the result torn; ignored, they make the write fail (EFBIG, EPIPE) and roll back.
// A disposition someone else chose is left alone.
void IgnoreSignalsOfFailedWrites() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (int signalNumber : {SIGXFSZ, SIGPIPE}) {
      struct sigaction current {};
      if (::sigaction(signalNumber, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
        ::signal(signalNumber, SIG_IGN);
      }
    }
  });
}

int Open(const std::string& path, int flags, mode_t mode = 0) {
  return RetryInterrupted([&] { return ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY, mode); });
}

void CloseQuietly(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// 0 when the descriptor is closed and nothing written through it can have been lost.
int CloseReporting(int& fd) {
  int result = ::close(fd);
  fd = -1;
  // EINTR: the file is closed all the same, and a local file loses nothing to the interruption.
  return result == 0 || errno == EINTR ? 0 : errno;
}

// Up to `size` bytes at `offset`, short only at the end of the file.
std::size_t ReadFully(int fd, unsigned long long offset, char* buffer, std::size_t size) {
  std::size_t got = 0;
  while (got < size) {
    ssize_t n = RetryInterrupted(
        [&] { return ::pread(fd, buffer + got, size - got, static_cast<off_t>(offset + got)); });
    if (n < 0) throw IoErrorFromErrno(errno);
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return got;
}

// Writes the front of `bytes` and drops it from there, all of it unless a full pipe has taken
// nothing for `timeoutMs` (-1: however long it takes). Returns 0, or the errno of the write that
// failed; `count` grows by every byte written, so that it stays right when a write fails after
// others went through.
int WriteFront(int fd, std::string_view& bytes, unsigned long long& count, int timeoutMs) {
  while (!bytes.empty()) {
    ssize_t n = RetryInterrupted([&] { return ::write(fd, bytes.data(), bytes.size()); });
    if (n < 0) {
      if (errno != EAGAIN && errno != EWOULDBLOCK) return errno;
      // A reader that has gone shows here too, and its write then fails.
      pollfd waitFor{fd, POLLOUT, 0};
      if (RetryInterrupted([&] { return ::poll(&waitFor, 1, timeoutMs); }) == 0) return 0;
      continue;
    }
    // A device that takes nothing and reports no error has no room left.
    if (n == 0) return ENOSPC;
    bytes.remove_prefix(static_cast<std::size_t>(n));
    count += static_cast<unsigned long long>(n);
  }
  return 0;
}

int WriteAll(int fd, const char* bytes, std::size_t size, unsigned long long& count) {
  std::string_view rest(bytes, size);
  return WriteFront(fd, rest, count, -1);
}

int WriteAllAt(int fd, const char* bytes, std::size_t size, unsigned long long offset) {
  while (size > 0) {
    ssize_t n =
        RetryInterrupted([&] { return ::pwrite(fd, bytes, size, static_cast<off_t>(offset)); });
    if (n < 0) return errno;
    if (n == 0) return ENOSPC;
    bytes += n;
    size -= static_cast<std::size_t>(n);
    offset += static_cast<unsigned long long>(n);
  }
  return 0;
}

bool IsSymbolicLink(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

std::string RealPathOf(const std::string& path) {
  char resolved[PATH_MAX];
  if (::realpath(path.c_str(), resolved) == nullptr) return {};
  return resolved;
}

// Access rules beyond the permission bits, which a new file would not carry.
bool HasAccessControlList(int fd) {
  return ::fgetxattr(fd, "system.posix_acl_access", nullptr, 0) >= 0;
}

std::string SystemTemporaryFolder() {
  const char* folder = ::getenv("TMPDIR");
  return folder != nullptr && folder[0] == '/' ? folder : "/tmp";
}

// A file with no name in `folder`, gone as soon as it is closed, so that it can never be left over.
int OpenUnnamedFile(const std::string& folder) {
  int fd = Open(folder, O_TMPFILE | O_RDWR, 0600);
  if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd;
  // File systems without unnamed files: a named one, unlinked at once.
  std::string name = folder + "/.votamberlit-XXXXXX";
  fd = RetryInterrupted([&] {
    name.replace(name.size() - 6, 6, "XXXXXX");
    return ::mkostemp(name.data(), O_CLOEXEC);
  });
  if (fd >= 0) ::unlink(name.c_str());
  return fd;
}

// A new file beside `realTarget` whose name cannot clash with any other, or -1.
int CreateTemporaryBeside(const std::string& realTarget, std::string& temporaryPath) {
  std::size_t slash = realTarget.rfind('/');
  std::string folder = realTarget.substr(0, slash + 1);
  return RetryInterrupted([&] {
    temporaryPath = folder + "." + realTarget.substr(slash + 1) + ".XXXXXX";
    return ::mkostemp(temporaryPath.data(), O_CLOEXEC);
  });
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
      CloseQuietly(fd_);
      CloseQuietly(formerCopy_);
      throw;
    }
  }

  ~Target() {
    if (!committed_) Restore();
    CloseQuietly(fd_);
    CloseQuietly(formerCopy_);
  }

  Target(const Target&) = delete;
  Target& operator=(const Target&) = delete;

  // How many of `bytes` were written before a pipe's reader had taken nothing for `timeoutMs`.
  std::size_t Write(std::string_view bytes, int timeoutMs) {
    if (kind_ == Kind::kAppended && !appendStartKnown_) {
      // Where the first write lands, not the length at opening, is what is cut back to: someone
      // may have shortened the file meanwhile, and cutting back must not lengthen it again.
      struct stat info {};
      if (::fstat(fd_, &info) != 0) Fail(errno);
      formerLength_ = static_cast<unsigned long long>(info.st_size);
      appendStartKnown_ = true;
    }
    std::string_view rest = bytes;
    if (int error = WriteFront(fd_, rest, written_, timeoutMs); error != 0) Fail(error);
    KeepWritingBack();
    return bytes.size() - rest.size();
  }

  void Commit() {
    switch (kind_) {
      case Kind::kStaged:
        if (RetryInterrupted([&] { return ::fsync(fd_); }) != 0) Fail(errno);
        if (int error = CloseReporting(fd_); error != 0) Fail(error);
        if (RetryInterrupted(
                [&] { return ::rename(temporaryPath_.c_str(), stagedTarget_.c_str()); }) != 0) {
          Fail(errno);
        }
        temporaryPath_.clear();
        break;
      case Kind::kInPlace:
        if (RetryInterrupted([&] { return ::ftruncate(fd_, static_cast<off_t>(written_)); }) != 0) {
          Fail(errno);
        }
        // Bytes beyond the new end are gone now, and must all be put back if flushing fails.
        cutShort_ = true;
        [[fallthrough]];
      case Kind::kAppended:
        // Flushed while the former state can still be restored through the open file; once the
        // bytes are on the disk, a failing close cannot lose them, so it goes unreported.
        if (RetryInterrupted([&] { return ::fsync(fd_); }) != 0) Fail(errno);
        CloseQuietly(fd_);
        break;
      case Kind::kCreated:
      case Kind::kUnkept:
        if (int error = CloseReporting(fd_); error != 0) Fail(error);
        break;
    }
    committed_ = true;
  }

  bool OverwritesInPlace() const { return kind_ == Kind::kInPlace; }

  std::size_t ReadFormer(unsigned long long offset, char* buffer, std::size_t size) const {
    if (offset >= formerLength_) return 0;
    size = static_cast<std::size_t>(std::min<unsigned long long>(size, formerLength_ - offset));
    if (formerCopy_ < 0) {
      std::copy_n(formerBytes_.data() + offset, size, buffer);
      return size;
    }
    return ReadFully(formerCopy_, offset, buffer, size);
  }

 private:
  void OpenTarget(const std::string& path, ResultMode mode) {
    const int appendFlag = mode == ResultMode::kAppend ? O_APPEND : 0;
    // Never blocks: a pipe without a reader refuses (ENXIO) instead of waiting for one.
    fd_ = Open(path, O_WRONLY | O_NONBLOCK | appendFlag);
    while (fd_ < 0) {
      if (errno != ENOENT) throw IoErrorFromErrno(errno, PathUse::kCreating);
      fd_ = Open(path, O_WRONLY | O_CREAT | O_EXCL | appendFlag, kNewFileMode);
      if (fd_ >= 0) {
        kind_ = Kind::kCreated;
        createdPath_ = path;
        return;
      }
      if (errno != EEXIST) throw IoErrorFromErrno(errno, PathUse::kCreating);
      if (IsSymbolicLink(path)) {
        // A link to a file not there yet: the file is made where the link points.
        fd_ = Open(path, O_WRONLY | O_CREAT | appendFlag, kNewFileMode);
        if (fd_ < 0) throw IoErrorFromErrno(errno, PathUse::kCreating);
        kind_ = Kind::kCreated;
        createdPath_ = RealPathOf(path);
        return;
      }
      // Made by someone else meanwhile: open that one.
      fd_ = Open(path, O_WRONLY | O_NONBLOCK | appendFlag);
    }
    struct stat info {};
    if (::fstat(fd_, &info) != 0) throw IoErrorFromErrno(errno);
    // A pipe stays non-blocking, so that a reader that stops taking bytes keeps no write waiting
    // for good; writes wait for it in poll instead. Anything else waits in its writes.
    if (int flags = ::fcntl(fd_, F_GETFL); flags >= 0 && !S_ISFIFO(info.st_mode)) {
      ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
    }
    if (!S_ISREG(info.st_mode)) {
      kind_ = Kind::kUnkept;
    } else if (mode == ResultMode::kAppend) {
      kind_ = Kind::kAppended;
    } else if (!Stage(path, info)) {
      KeepFormerBytes(path, info);
      kind_ = Kind::kInPlace;
    }
  }

  // Keeps the bytes written on their way to the disk, where Commit flushes: each step waits for
  // the one before it to be on the disk, and starts the next. A run on a slow disk then goes at
  // the disk's pace, step by step, asking its caller between the steps, rather than hurrying into
  // memory and holding the caller up in the final flush for as long as the disk takes to take it
  // all. A failure here shows in that flush.
  void KeepWritingBack() {
#ifdef SYNC_FILE_RANGE_WRITE
    if (kind_ == Kind::kCreated || kind_ == Kind::kUnkept) return;
    if (written_ - writebackFrom_ < kWritebackStep) return;
    const unsigned long long base = kind_ == Kind::kAppended ? formerLength_ : 0;
    if (writebackFrom_ > waitedFrom_) {
      ::sync_file_range(
          fd_, static_cast<off_t>(base + waitedFrom_),
          static_cast<off_t>(writebackFrom_ - waitedFrom_),
          SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
      waitedFrom_ = writebackFrom_;
    }
    ::sync_file_range(fd_, static_cast<off_t>(base + writebackFrom_),
                      static_cast<off_t>(written_ - writebackFrom_), SYNC_FILE_RANGE_WRITE);
    writebackFrom_ = written_;
#endif
  }

  // Restores before reporting, so that the error leaves every file as it was.
  [[noreturn]] void Fail(int error) {
    Restore();
    committed_ = true;
    throw IoErrorFromErrno(error);
  }

  // Prepares the new file that replaces the target on Commit, where the replacement changes
  // nothing but the content; false where the target must be rewritten in place.
  bool Stage(const std::string& path, const struct stat& target) {
    if (target.st_nlink != 1 || target.st_uid != ::geteuid() || HasAccessControlList(fd_)) {
      return false;
    }
    std::string realTarget = RealPathOf(path);
    if (realTarget.empty()) return false;
    std::string temporaryPath;
    int temporary = CreateTemporaryBeside(realTarget, temporaryPath);
    if (temporary < 0) return false;
    // The group first: changing it may clear the set-group-ID bit that the mode then sets. What
    // the system allowed is read back rather than assumed.
    struct stat made {};
    bool same = ::fstat(temporary, &made) == 0 &&
                (made.st_gid == target.st_gid || ::fchown(temporary, -1, target.st_gid) == 0) &&
                ::fchmod(temporary, target.st_mode & 07777) == 0 &&
                ::fstat(temporary, &made) == 0 && made.st_gid == target.st_gid &&
                (made.st_mode & 07777) == (target.st_mode & 07777);
    if (!same) {
      ::close(temporary);
      ::unlink(temporaryPath.c_str());
      return false;
    }
    // Only opened to prove the target writable; nothing went through it.
    CloseQuietly(fd_);
    fd_ = temporary;
    temporaryPath_ = std::move(temporaryPath);
    stagedTarget_ = std::move(realTarget);
    kind_ = Kind::kStaged;
    return true;
  }

  // Keeps the bytes the target holds, for writing them back.
  void KeepFormerBytes(const std::string& path, const struct stat& target) {
    int reader = Open(path, O_RDONLY | O_NONBLOCK);
    if (reader < 0) throw IoErrorFromErrno(errno);
    try {
      struct stat opened {};
      if (::fstat(reader, &opened) != 0) throw IoErrorFromErrno(errno);
      // The name was given to another file between the two opens.
      if (opened.st_dev != target.st_dev || opened.st_ino != target.st_ino) {
        throw IoErrorFromErrno(ESTALE);
      }
      CopyFormerBytes(reader, static_cast<unsigned long long>(opened.st_size));
    } catch (...) {
      ::close(reader);
      throw;
    }
    ::close(reader);
  }

  void CopyFormerBytes(int reader, unsigned long long length) {
    if (length <= kFormerBytesInMemory) {
      formerBytes_.resize(static_cast<std::size_t>(length));
      formerBytes_.resize(ReadFully(reader, 0, formerBytes_.data(), formerBytes_.size()));
      formerLength_ = formerBytes_.size();
      return;
    }
    formerCopy_ = OpenUnnamedFile(SystemTemporaryFolder());
    if (formerCopy_ < 0) throw IoErrorFromErrno(errno, PathUse::kCreating);
    std::string chunk(kCopyChunk, '\0');
    unsigned long long copied = 0;
    for (;;) {
      std::size_t got = ReadFully(reader, copied, chunk.data(), chunk.size());
      if (got == 0) break;
      if (int error = WriteAll(formerCopy_, chunk.data(), got, copied); error != 0) {
        throw IoErrorFromErrno(error);
      }
    }
    formerLength_ = copied;
  }

  // Puts the former state back as well as the system allows; nothing is reported from here.
  void Restore() noexcept {
    switch (kind_) {
      case Kind::kCreated:
        CloseQuietly(fd_);
        if (!createdPath_.empty()) ::unlink(createdPath_.c_str());
        break;
      case Kind::kAppended:
        if (fd_ >= 0 && appendStartKnown_) {
          RetryInterrupted([&] { return ::ftruncate(fd_, static_cast<off_t>(formerLength_)); });
        }
        break;
      case Kind::kStaged:
        CloseQuietly(fd_);
        if (!temporaryPath_.empty()) ::unlink(temporaryPath_.c_str());
        temporaryPath_.clear();
        break;
      case Kind::kInPlace:
        if (fd_ >= 0) PutFormerBytesBack();
        break;
      case Kind::kUnkept:
        break;
    }
  }

  // Only what was overwritten goes back: a size limit may forbid writing the rest, which is
  // intact. A write that failed wrote nothing.
  void PutFormerBytesBack() noexcept {
    unsigned long long end = cutShort_ ? formerLength_ : std::min(written_, formerLength_);
    char chunk[kCopyChunk];
    for (unsigned long long at = 0; at < end;) {
      std::size_t size =
          static_cast<std::size_t>(std::min<unsigned long long>(kCopyChunk, end - at));
      std::size_t got = 0;
      try {
        got = ReadFormer(at, chunk, size);
      } catch (...) {
        break;
      }
      if (got == 0) break;
      if (WriteAllAt(fd_, chunk, got, at) != 0) break;
      at += got;
    }
    if (written_ > formerLength_ || cutShort_) {
      RetryInterrupted([&] { return ::ftruncate(fd_, static_cast<off_t>(formerLength_)); });
    }
  }

  Kind kind_ = Kind::kUnkept;
  int fd_ = -1;
  bool committed_ = false;
  unsigned long long written_ = 0;
  // Of written_: where what is not yet on its way to the disk begins, and where what may not be on
  // the disk yet begins.
  unsigned long long writebackFrom_ = 0;
  unsigned long long waitedFrom_ = 0;
  std::string createdPath_;
  std::string temporaryPath_;
  std::string stagedTarget_;
  // kAppended: the length to cut back to; kInPlace: the length of the kept bytes.
  unsigned long long formerLength_ = 0;
  std::string formerBytes_;
  int formerCopy_ = -1;
  bool cutShort_ = false;
  bool appendStartKnown_ = false;
};

ResultFile::ResultFile(const std::string& path, ResultMode mode) {
  IgnoreSignalsOfFailedWrites();
  // An empty name would otherwise read as a missing one.
  if (path.empty()) throw IoErrorFromErrno(ENOENT, PathUse::kCreating);
  target_ = std::make_unique<Target>(path, mode);
}

ResultFile::~ResultFile() = default;

void ResultFile::Write(std::string_view bytes) { target_->Write(bytes, -1); }

std::size_t ResultFile::WriteWithin(std::string_view bytes, std::chrono::milliseconds limit) {
  return target_->Write(bytes, static_cast<int>(limit.count()));
}

void ResultFile::Commit() { target_->Commit(); }

bool ResultFile::OverwritesInPlace() const { return target_->OverwritesInPlace(); }

std::size_t ResultFile::ReadFormer(unsigned long long offset, char* buffer,
                                   std::size_t size) const {
  return target_->ReadFormer(offset, buffer, size);
}

}  // namespace platform
