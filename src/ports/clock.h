// The port to the time that passes while a run goes on, so that what depends on it (how soon a
// window shows a run busy, how often its status line changes) can be tried without waiting.
#pragma once

#include <chrono>

namespace ports {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::chrono::steady_clock::time_point Now() const = 0;
};

// The system's monotonic clock, which no change of the wall clock moves.
inline const Clock& SteadyClock() {
  class Steady final : public Clock {
   public:
    std::chrono::steady_clock::time_point Now() const override {
      return std::chrono::steady_clock::now();
    }
  };
  static const Steady clock;
  return clock;
}

}  // namespace ports
