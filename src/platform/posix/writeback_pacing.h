// How the bytes written to a result are sent on to the disk, a step at a time.
#pragma once

namespace platform {

// Keeps the bytes written on their way to the disk, where the commit flushes: each step waits
// for the one before it to be on the disk, and starts the next. A run on a slow disk then goes
// at the disk's pace, step by step, asking its caller between the steps, rather than hurrying
// into memory and holding the caller up in the final flush for as long as the disk takes to take
// it all. A failure here shows in that flush.
class WritebackPacing {
 public:
  // Called after each write with how many bytes the run has written to `fd` from `base` on.
  void AfterWrite(int fd, unsigned long long base, unsigned long long written) noexcept;

 private:
  // Of the bytes written: where what is not yet on its way to the disk begins, and where what may
  // not be on the disk yet begins.
  unsigned long long writebackFrom_ = 0;
  unsigned long long waitedFrom_ = 0;
};

}  // namespace platform
