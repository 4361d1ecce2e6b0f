// Narrows the processors the test process may run on for as long as it lives, then gives back
// what it had, so that a test chooses the engine's path by the processors it leaves the run.
#pragma once

#ifdef _WIN32
#include <windows.h>
#else
#include <sched.h>
#endif

namespace support {

#ifdef _WIN32
// Runs the test body with the process allowed `count` processors (0: all it had).
class ProcessorLimit {
 public:
  explicit ProcessorLimit(unsigned count) {
    DWORD_PTR system = 0;
    ::GetProcessAffinityMask(::GetCurrentProcess(), &saved_, &system);
    if (count == 0) return;
    DWORD_PTR narrowed = 0;
    unsigned taken = 0;
    for (unsigned cpu = 0; cpu < 8 * sizeof saved_ && taken < count; ++cpu) {
      if ((saved_ >> cpu) & 1) {
        narrowed |= DWORD_PTR{1} << cpu;
        ++taken;
      }
    }
    ::SetProcessAffinityMask(::GetCurrentProcess(), narrowed);
  }
  ~ProcessorLimit() { ::SetProcessAffinityMask(::GetCurrentProcess(), saved_); }
  ProcessorLimit(const ProcessorLimit&) = delete;
  ProcessorLimit& operator=(const ProcessorLimit&) = delete;

 private:
  DWORD_PTR saved_ = 0;
};
#else
// Runs the test body with the process allowed `count` processors (0: all it had).
class ProcessorLimit {
 public:
  explicit ProcessorLimit(unsigned count) {
    sched_getaffinity(0, sizeof saved_, &saved_);
    if (count == 0) return;
    cpu_set_t narrowed;
    CPU_ZERO(&narrowed);
    unsigned taken = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE && taken < count; ++cpu) {
      if (CPU_ISSET(cpu, &saved_)) {
        CPU_SET(cpu, &narrowed);
        ++taken;
      }
    }
    sched_setaffinity(0, sizeof narrowed, &narrowed);
  }
  ~ProcessorLimit() { sched_setaffinity(0, sizeof saved_, &saved_); }
  ProcessorLimit(const ProcessorLimit&) = delete;
  ProcessorLimit& operator=(const ProcessorLimit&) = delete;

 private:
  cpu_set_t saved_;
};
#endif

}  // namespace support
