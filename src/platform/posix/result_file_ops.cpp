// The result file's operations on POSIX systems (Linux first): advisory locks, positioned reads
// and writes, and the calls that make, name and replace files. What a new file must carry to
// replace another (file_likeness), unnamed files (unnamed_files), where a path leads
// (result_paths) and what a file says of itself (file_facts) live beside it.
#include "platform/result_file_ops.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <map>
#include <mutex>
#include <vector>

#include "platform/errno_codes.h"
#include "platform/posix/file_facts.h"
#include "platform/posix/file_likeness.h"
#include "platform/posix/interrupted_calls.h"
#include "platform/posix/result_paths.h"
#include "platform/posix/unnamed_files.h"
#include "platform/posix/unnamed_scratch.h"
#include "platform/posix/writeback_pacing.h"

namespace platform {

namespace {

constexpr mode_t kNewFileMode = 0666;  // narrowed by the user's umask, as for any new file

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

int Fd(FileHandle file) { return static_cast<int>(file); }

int Open(const std::string& path, int flags, mode_t mode = 0) {
  return RetryInterrupted([&] { return ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY, mode); });
}

std::string FolderForCalls(const std::string& folder) { return folder.empty() ? "." : folder; }

int Unlink(const std::string& path) {
  return RetryInterrupted([&] { return ::unlink(path.c_str()); });
}

FileIdentity IdentityFrom(const struct stat& info) {
  return {static_cast<unsigned long long>(info.st_dev),
          static_cast<unsigned long long>(info.st_ino)};
}

class PosixResultFileOps final : public ResultFileOps {
 public:
  OpenedTarget OpenTarget(const std::string& path, ports::ResultMode mode) override {
    OpenedTarget target;
    const int appendFlag = mode == ports::ResultMode::kAppend ? O_APPEND : 0;
    // Never blocks: a pipe without a reader refuses (ENXIO) instead of waiting for one.
    const int fd = Open(path, O_WRONLY | O_NONBLOCK | appendFlag);
    if (fd < 0) {
      if (errno != ENOENT) throw IoErrorFromErrno(errno, PathUse::kCreating);
      std::tie(target.folder, target.name) = Split(WhereNewFileGoes(path));
      return target;
    }
    target.file = fd;
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
      const int error = errno;
      ::close(fd);
      throw IoErrorFromErrno(error);
    }
    // A pipe stays non-blocking, so that a reader that stops taking bytes keeps no write waiting
    // for good; writes wait for it in poll instead. Anything else waits in its writes.
    if (int flags = ::fcntl(fd, F_GETFL); flags >= 0 && !S_ISFIFO(info.st_mode)) {
      ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    }
    target.identity = IdentityFrom(info);
    if (!S_ISREG(info.st_mode)) {
      target.shape = OpenedTarget::Shape::kOther;
      return target;
    }
    target.shape = OpenedTarget::Shape::kRegular;
    target.incarnation = IncarnationOf(fd);
    target.appendOnly = IsAppendOnly(fd);
    const std::string real = RealPathOf(path);
    std::tie(target.folder, target.name) = Split(real.empty() ? path : real);
    targets_[fd] = info;
    return target;
  }

  bool LeadsToRegularFile(const std::string& path) override {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
  }

  std::optional<FileIdentity> IdentityOf(const std::string& folder,
                                         const std::string& name) override {
    struct stat info {};
    if (::stat((folder + name).c_str(), &info) != 0) return std::nullopt;
    return IdentityFrom(info);
  }

  LockOutcome TryLock(FileHandle file) override {
    if (RetryInterrupted([&] { return ::flock(Fd(file), LOCK_EX | LOCK_NB); }) == 0) {
      return LockOutcome::kTaken;
    }
    return errno == EWOULDBLOCK ? LockOutcome::kHeld : LockOutcome::kNotKept;
  }

  void Unlock(FileHandle file) noexcept override {
    RetryInterrupted([&] { return ::flock(Fd(file), LOCK_UN); });
  }

  NewFile CreateBeside(const std::string& folder, const std::string& name,
                       const OpenedTarget* like) override {
    NewFile made;
    int fd = OpenUnnamed(folder, like != nullptr ? 0600 : kNewFileMode);
    if (fd < 0 && errno == EOPNOTSUPP) {
      fd = Open(folder + name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW,
                like != nullptr ? 0600 : kNewFileMode);
      made.named = fd >= 0;
    }
    if (fd < 0) {
      if (errno == EEXIST) {
        made.nameTaken = true;
        return made;
      }
      if (like != nullptr) return {};
      throw IoErrorFromErrno(errno, PathUse::kCreating);
    }
    made.file = fd;
    if (like == nullptr) return made;
    // A second name would keep the old content, another owner could not be given back, and a
    // file whose access rules, attributes or flags cannot all be copied would lose them.
    const struct stat& info = InfoOf(like->file);
    if (info.st_nlink != 1 || info.st_uid != ::geteuid() || !MakeLike(fd, Fd(like->file), info)) {
      ::close(fd);
      if (made.named) Unlink(folder + name);
      return {};
    }
    return made;
  }

  std::optional<FoundFile> OpenFound(const std::string& folder, const std::string& name) override {
    return OpenFoundFile(folder + name);
  }

  FileHandle CreateNamed(const std::string& folder, const std::string& name) override {
    const int fd = Open(folder + name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
    if (fd >= 0) return fd;
    if (errno == EEXIST || errno == EACCES || errno == EPERM || errno == EROFS) return kNoFile;
    throw IoErrorFromErrno(errno, PathUse::kCreating);
  }

  FileHandle OpenFormer(const std::string& path, const OpenedTarget& target) override {
    const int reader = Open(path, O_RDONLY | O_NONBLOCK);
    if (reader < 0) throw IoErrorFromErrno(errno);
    struct stat opened {};
    if (::fstat(reader, &opened) != 0) {
      const int error = errno;
      ::close(reader);
      throw IoErrorFromErrno(error);
    }
    // The name was given to another file between the two opens.
    if (IdentityFrom(opened) != target.identity) {
      ::close(reader);
      return kNoFile;
    }
    return reader;
  }

  FileHandle OpenScratch() override {
    const int fd = OpenUnnamedScratch();
    if (fd < 0) throw IoErrorFromErrno(errno, PathUse::kCreating);
    return fd;
  }

  void Write(FileHandle file, std::string_view& bytes, int timeoutMs) override {
    while (!bytes.empty()) {
      const ssize_t n =
          RetryInterrupted([&] { return ::write(Fd(file), bytes.data(), bytes.size()); });
      if (n < 0) {
        if (errno != EAGAIN && errno != EWOULDBLOCK) throw IoErrorFromErrno(errno);
        // A reader that has gone shows here too, and its write then fails.
        pollfd waitFor{Fd(file), POLLOUT, 0};
        if (RetryInterrupted([&] { return ::poll(&waitFor, 1, timeoutMs); }) == 0) return;
        continue;
      }
      // A device that takes nothing and reports no error has no room left.
      if (n == 0) throw IoErrorFromErrno(ENOSPC);
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
  }

  void WriteAt(FileHandle file, unsigned long long offset, std::string_view bytes) override {
    // Linux's pwrite writes at the end of a file opened for appending, whatever the offset: a
    // rollback played back through the next run's append would go after the torn bytes.
    const int flags = ::fcntl(Fd(file), F_GETFL);
    if (flags >= 0 && (flags & O_APPEND) != 0) {
      if (::fcntl(Fd(file), F_SETFL, flags & ~O_APPEND) != 0) throw IoErrorFromErrno(errno);
      try {
        WriteAt(file, offset, bytes);
      } catch (...) {
        ::fcntl(Fd(file), F_SETFL, flags);
        throw;
      }
      if (::fcntl(Fd(file), F_SETFL, flags) != 0) throw IoErrorFromErrno(errno);
      return;
    }
    while (!bytes.empty()) {
      const ssize_t n = RetryInterrupted([&] {
        return ::pwrite(Fd(file), bytes.data(), bytes.size(), static_cast<off_t>(offset));
      });
      if (n < 0) throw IoErrorFromErrno(errno);
      if (n == 0) throw IoErrorFromErrno(ENOSPC);
      bytes.remove_prefix(static_cast<std::size_t>(n));
      offset += static_cast<unsigned long long>(n);
    }
  }

  std::size_t ReadAt(FileHandle file, unsigned long long offset, char* buffer,
                     std::size_t size) const override {
    std::size_t got = 0;
    while (got < size) {
      const ssize_t n = RetryInterrupted([&] {
        return ::pread(Fd(file), buffer + got, size - got, static_cast<off_t>(offset + got));
      });
      if (n < 0) throw IoErrorFromErrno(errno);
      if (n == 0) break;
      got += static_cast<std::size_t>(n);
    }
    return got;
  }

  unsigned long long EndOffset(FileHandle file) override {
    struct stat info {};
    if (::fstat(Fd(file), &info) != 0) throw IoErrorFromErrno(errno);
    return static_cast<unsigned long long>(info.st_size);
  }

  FileState StateOf(FileHandle file) override {
    struct stat info {};
    if (::fstat(Fd(file), &info) != 0) throw IoErrorFromErrno(errno);
    return StateFrom(info);
  }

  void Truncate(FileHandle file, unsigned long long length) override {
    if (RetryInterrupted([&] { return ::ftruncate(Fd(file), static_cast<off_t>(length)); }) != 0) {
      throw IoErrorFromErrno(errno);
    }
  }

  bool Reserve(FileHandle file, unsigned long long offset, unsigned long long length) override {
    // Unwritten extents that only the writes fill: nothing is zeroed, and a reading of the file
    // still ends at its length.
    return ::fallocate(Fd(file), FALLOC_FL_KEEP_SIZE, static_cast<off_t>(offset),
                       static_cast<off_t>(length)) == 0;
  }

  void Release(FileHandle file, unsigned long long length) override {
    // A cut to the length it has frees what lies beyond it.
    struct stat info {};
    if (::fstat(Fd(file), &info) != 0 || static_cast<unsigned long long>(info.st_size) != length) {
      return;
    }
    RetryInterrupted([&] { return ::ftruncate(Fd(file), static_cast<off_t>(length)); });
  }

  void Flush(FileHandle file) override {
    if (RetryInterrupted([&] { return ::fsync(Fd(file)); }) != 0) throw IoErrorFromErrno(errno);
  }

  void Close(FileHandle file) override {
    targets_.erase(Fd(file));
    // EINTR: the file is closed all the same, and a local file loses nothing to the interruption.
    if (::close(Fd(file)) != 0 && errno != EINTR) throw IoErrorFromErrno(errno);
  }

  void CloseQuietly(FileHandle file) noexcept override {
    if (file == kNoFile) return;
    targets_.erase(Fd(file));
    ::close(Fd(file));
  }

  void SyncFolder(const std::string& folder) override {
    const int fd = Open(FolderForCalls(folder), O_RDONLY | O_DIRECTORY);
    if (fd < 0) throw IoErrorFromErrno(errno);
    const int synced = RetryInterrupted([&] { return ::fsync(fd); });
    const int error = errno;
    ::close(fd);
    // A folder that cannot be flushed (some file systems refuse) has nothing to flush.
    if (synced != 0 && error != EINVAL && error != EROFS) throw IoErrorFromErrno(error);
  }

  bool Publish(NewFile& file, const std::string& folder, const std::string& stagedName,
               const std::string& name) override {
    const std::string path = folder + name;
    const bool linked = file.named ? RetryInterrupted([&] {
                                       return ::link((folder + stagedName).c_str(), path.c_str());
                                     }) == 0
                                   : LinkUnnamed(Fd(file.file), path);
    if (!linked) {
      if (errno == EEXIST) return false;
      throw IoErrorFromErrno(errno, PathUse::kCreating);
    }
    if (file.named) {
      Unlink(folder + stagedName);
      file.named = false;
    }
    return true;
  }

  ReplaceOutcome Replace(NewFile& staged, FileHandle& target, const std::string& folder,
                         const std::string& stagedName, const std::string& name) override {
    const std::string stagedPath = folder + stagedName;
    // The kernel clears the set-group-ID bit on a write by anyone but root: the mode is given
    // again after the last one.
    if (::fchmod(Fd(staged.file), InfoOf(target).st_mode & 07777) != 0) {
      throw IoErrorFromErrno(errno);
    }
    if (!staged.named) {
      // A name is needed for the rename.
      if (!LinkUnnamed(Fd(staged.file), stagedPath)) {
        if (errno == EEXIST) return ReplaceOutcome::kNameTaken;
        throw IoErrorFromErrno(errno);
      }
      staged.named = true;
    }
    if (RetryInterrupted([&] { return ::rename(stagedPath.c_str(), (folder + name).c_str()); }) ==
        0) {
      return ReplaceOutcome::kReplaced;
    }
    if (errno == EBUSY || errno == EXDEV) return ReplaceOutcome::kRefused;
    throw IoErrorFromErrno(errno);
  }

  std::vector<std::string> NamesEndingIn(const std::string& folder,
                                         const std::string& suffix) override {
    DIR* listing = nullptr;
    do {
      listing = ::opendir(FolderForCalls(folder).c_str());
    } while (listing == nullptr && errno == EINTR);
    if (listing == nullptr) throw IoErrorFromErrno(errno);
    std::vector<std::string> names;
    errno = 0;
    while (const dirent* entry = ::readdir(listing)) {
      const std::string_view name = entry->d_name;
      if (name.size() > suffix.size() && name.ends_with(suffix)) names.emplace_back(name);
    }
    const int error = errno;
    ::closedir(listing);
    if (error != 0) throw IoErrorFromErrno(error);
    return names;
  }

  void Remove(const std::string& folder, const std::string& name) override {
    if (Unlink(folder + name) != 0 && errno != ENOENT) throw IoErrorFromErrno(errno);
  }

  void AfterWrite(FileHandle file, unsigned long long base,
                  unsigned long long written) noexcept override {
    pacing_.AfterWrite(Fd(file), base, written);
  }

 private:
  // The record of a target OpenTarget opened; an empty one for any other handle.
  const struct stat& InfoOf(FileHandle file) const {
    static const struct stat kNone {};
    const auto found = targets_.find(Fd(file));
    return found == targets_.end() ? kNone : found->second;
  }

  // Each target as it was opened, for what a new file must copy from it, until it is closed.
  std::map<int, struct stat> targets_;
  WritebackPacing pacing_;
};

}  // namespace

std::unique_ptr<ResultFileOps> SystemResultFileOps() {
  IgnoreSignalsOfFailedWrites();
  return std::make_unique<PosixResultFileOps>();
}

}  // namespace platform
