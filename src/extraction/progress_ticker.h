// Paces the calls of a run's RunProgress: often enough for the caller to stay responsive, rarely
// enough to cost nothing measurable. A run without a RunProgress is never paced or stopped.
#pragma once

#include <chrono>
#include <string_view>

#include "ports/run_progress.h"
#include "ports/status_line.h"

namespace extraction {

// Thrown through the run when its caller asks it to stop; never leaves RunSearch.
struct RunStopped {};

class ProgressTicker {
 public:
  ProgressTicker(ports::RunProgress* progress, ports::StatusLine& statusLine)
      : progress_(progress), statusLine_(statusLine), last_(Clock::now()) {}

  // Whether the caller is due to be asked again; cheap enough to test for every block.
  bool Due() const {
    return progress_ != nullptr && Clock::now() - last_ >= ports::kProgressInterval / 2;
  }

  // Asks the caller whether to go on; throws RunStopped when it says no.
  void Tick() {
    if (progress_ == nullptr) return;
    last_ = Clock::now();
    if (!progress_->KeepGoing()) throw RunStopped{};
  }

  // Shows `statusText` first, so that the caller repaints what the run is at.
  void Tick(std::string_view statusText) {
    if (progress_ == nullptr) return;
    statusLine_.SetText(statusText);
    Tick();
  }

 private:
  using Clock = std::chrono::steady_clock;

  ports::RunProgress* progress_;
  ports::StatusLine& statusLine_;
  Clock::time_point last_;
};

}  // namespace extraction
