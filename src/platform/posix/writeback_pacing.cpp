#include "platform/posix/writeback_pacing.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <system_error>

namespace platform {

namespace {

// Written bytes are sent on to the disk this many at a time: small enough that waiting for one step
// on a slow disk (a USB stick, a network share) keeps the caller waiting for a moment only.
constexpr unsigned long long kWritebackStep = 1ull << 20;
// How far the writer may be ahead of what is on the disk before it waits: what the final flush
// may still have to write, as much as when the writer waited itself. Four steps went no faster;
// the thread itself took a rewrite on a disk of 400 or 800 MB/s from 0.79 to 0.76 s and from
// 0.48 to 0.42 s, about the disk's own time, and changed nothing where the disk is faster.
constexpr unsigned long long kMostAhead = 2 * kWritebackStep;

}  // namespace

WritebackPacing::~WritebackPacing() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    stopped_ = true;
  }
  handed_.notify_one();
  thread_.join();
  ::close(fd_);
}

void WritebackPacing::AfterWrite(int fd, unsigned long long base,
                                 unsigned long long written) noexcept {
#ifdef SYNC_FILE_RANGE_WRITE
  if (written - handedOn_ < kWritebackStep) return;
  handedOn_ = written;
  if (!threadTried_) {
    threadTried_ = true;
    writerFd_ = fd;
    if (!StartThread(fd, base)) writerFd_ = -1;
  }
  // Another file than the thread's (none is, in one run) is paced here.
  if (fd != writerFd_) {
    PaceHere(fd, base, written);
    return;
  }
  {
    std::unique_lock lock(mutex_);
    wanted_ = written;
    handed_.notify_one();
    onDisk_.wait(lock, [&] { return wanted_ - waitedFrom_ <= kMostAhead; });
  }
#else
  (void)fd;
  (void)base;
  (void)written;
#endif
}

bool WritebackPacing::StartThread(int fd, unsigned long long base) {
  fd_ = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (fd_ < 0) return false;
  base_ = base;
  try {
    thread_ = std::thread([this] { Pace(); });
    return true;
  } catch (const std::system_error&) {
    ::close(fd_);
    fd_ = -1;
    return false;
  }
}

void WritebackPacing::Pace() {
#ifdef SYNC_FILE_RANGE_WRITE
  unsigned long long started = 0;  // what is not yet on its way to the disk begins here
  std::unique_lock lock(mutex_);
  for (;;) {
    handed_.wait(lock, [&] { return stopped_ || wanted_ > waitedFrom_; });
    if (stopped_) return;
    const unsigned long long wanted = wanted_;
    const unsigned long long from = waitedFrom_;
    lock.unlock();
    if (wanted > started) {
      ::sync_file_range(fd_, static_cast<off_t>(base_ + started),
                        static_cast<off_t>(wanted - started), SYNC_FILE_RANGE_WRITE);
      started = wanted;
    }
    // The oldest step first, so that a writer waiting for room waits for one step only.
    const unsigned long long to = std::min(wanted, from + kWritebackStep);
    ::sync_file_range(
        fd_, static_cast<off_t>(base_ + from), static_cast<off_t>(to - from),
        SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
    lock.lock();
    waitedFrom_ = to;
    onDisk_.notify_one();
  }
#endif
}

void WritebackPacing::PaceHere(int fd, unsigned long long base, unsigned long long written) {
#ifdef SYNC_FILE_RANGE_WRITE
  if (hereStarted_ > hereWaited_) {
    ::sync_file_range(
        fd, static_cast<off_t>(base + hereWaited_), static_cast<off_t>(hereStarted_ - hereWaited_),
        SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
    hereWaited_ = hereStarted_;
  }
  ::sync_file_range(fd, static_cast<off_t>(base + hereStarted_),
                    static_cast<off_t>(written - hereStarted_), SYNC_FILE_RANGE_WRITE);
  hereStarted_ = written;
#else
  (void)fd;
  (void)base;
  (void)written;
#endif
}

}  // namespace platform
