// The counts of bits for the builds compiled for BMI and POPCNT, whose files alone include this.
// In an unnamed namespace, so that each of those files keeps a copy of its own, built with its own
// instructions, and none stands in for another's.
#pragma once

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

namespace extraction {

namespace {

struct BmiCounts {
  static std::size_t PopCount(std::uint64_t word) {
    return static_cast<std::size_t>(__builtin_popcountll(word));
  }
  // 64 for a word of no bit.
  static std::size_t TrailingZeros(std::uint64_t word) {
#if defined(__x86_64__)
    return _tzcnt_u64(word);
#else
    const auto low = static_cast<std::uint32_t>(word);
    return low != 0 ? _tzcnt_u32(low) : 32 + _tzcnt_u32(static_cast<std::uint32_t>(word >> 32));
#endif
  }
};

}  // namespace

}  // namespace extraction
