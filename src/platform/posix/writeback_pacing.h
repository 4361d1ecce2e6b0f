// How the bytes written to a result are sent on to the disk, a step at a time.
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

namespace platform {

// Keeps the bytes written on their way to the disk, where the commit flushes: a thread of its own
// starts each step and waits for it to be on the disk, so that the thread that writes, which cuts
// too, never waits for the disk while it keeps up. Only when the disk falls more than two steps
// behind does the writer wait, for one step: a run on a slow disk then goes at the disk's
// pace, asking its caller between the steps, rather than hurrying into memory and holding the
// caller up in the final flush for as long as the disk takes to take it all. A failure here shows
// in that flush.
class WritebackPacing {
 public:
  WritebackPacing() = default;
  // Waits for the thread, which reads through a handle of its own; the file's bytes already on
  // their way stay so.
  ~WritebackPacing();
  WritebackPacing(const WritebackPacing&) = delete;
  WritebackPacing& operator=(const WritebackPacing&) = delete;

  // Called after each write with how many bytes the run has written to `fd` from `base` on.
  void AfterWrite(int fd, unsigned long long base, unsigned long long written) noexcept;

 private:
  bool StartThread(int fd, unsigned long long base);
  void Pace();
  // Without a thread: each step waits, on the writer's thread, for the one before it.
  void PaceHere(int fd, unsigned long long base, unsigned long long written);

  // The writer's own: how far it has handed the bytes on.
  unsigned long long handedOn_ = 0;
  int writerFd_ = -1;
  bool threadTried_ = false;
  // Without a thread: where what is not yet on its way to the disk begins, and where what may not
  // be on the disk yet begins.
  unsigned long long hereStarted_ = 0;
  unsigned long long hereWaited_ = 0;

  std::mutex mutex_;
  std::condition_variable handed_;
  std::condition_variable onDisk_;
  int fd_ = -1;  // the thread's handle on the file
  unsigned long long base_ = 0;
  unsigned long long wanted_ = 0;      // written, for the thread to send on
  unsigned long long waitedFrom_ = 0;  // what may not be on the disk yet begins here
  bool stopped_ = false;
  std::thread thread_;
};

}  // namespace platform
