#include "platform/posix/writeback_pacing.h"

#include <fcntl.h>

namespace platform {

namespace {

// Written bytes are sent on to the disk this many at a time: small enough that waiting for one step
// on a slow disk (a USB stick, a network share) keeps the caller waiting for a moment only.
constexpr unsigned long long kWritebackStep = 1ull << 20;

}  // namespace

void WritebackPacing::AfterWrite(int fd, unsigned long long base,
                                 unsigned long long written) noexcept {
#ifdef SYNC_FILE_RANGE_WRITE
  if (written - writebackFrom_ < kWritebackStep) return;
  if (writebackFrom_ > waitedFrom_) {
    ::sync_file_range(
        fd, static_cast<off_t>(base + waitedFrom_),
        static_cast<off_t>(writebackFrom_ - waitedFrom_),
        SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
    waitedFrom_ = writebackFrom_;
  }
  ::sync_file_range(fd, static_cast<off_t>(base + writebackFrom_),
                    static_cast<off_t>(written - writebackFrom_), SYNC_FILE_RANGE_WRITE);
  writebackFrom_ = written;
#else
  (void)fd;
  (void)base;
  (void)written;
#endif
}

}  // namespace platform
