/*
 * Counts the processors this process may run on, and answers at least 1.
 */
#include "platform/processor_count.h"

#include <windows.h>

#include <bit>
#include <cstdint>
#include <thread>

namespace platform {

unsigned UsableProcessorCount() {
  DWORD_PTR allowed = 0;
  DWORD_PTR present = 0;
  if (::GetProcessAffinityMask(::GetCurrentProcess(), &allowed, &present) && allowed != 0) {
    // One bit stands for each processor: mask 0xB gives 3.
    return static_cast<unsigned>(std::popcount(static_cast<std::uint64_t>(allowed)));
  }
  unsigned count = std::thread::hardware_concurrency();
  return count > 0 ? count : 1;
}

}  // namespace platform
