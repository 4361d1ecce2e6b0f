/*
 * Counts the processors the calling thread may be scheduled on, at least 1.
 */
#include "platform/processor_count.h"

#include <sched.h>

#include <thread>

namespace platform {

unsigned UsableProcessorCount() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
    int count = CPU_COUNT(&allowed);
    if (count > 0) return static_cast<unsigned>(count);
  }
  // Reached, for one, when the kernel's mask outgrows cpu_set_t; 0 here means unknown.
  unsigned count = std::thread::hardware_concurrency();
  return count > 0 ? count : 1;
}

}  // namespace platform
