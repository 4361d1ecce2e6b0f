// The same numbers on every run and every system, for generated test inputs that a failure can
// be traced back to: a linear congruential generator, of which the high bits are taken.
#pragma once

#include <cstdint>

namespace support {

class RepeatableRandom {
 public:
  explicit RepeatableRandom(std::uint64_t seed) : state_(seed) {}

  unsigned operator()() {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<unsigned>(state_ >> 33);
  }

 private:
  std::uint64_t state_;
};

}  // namespace support
