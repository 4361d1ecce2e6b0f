// The progress bar on standard error: bytes read of the input's length where it is known, the
// rate, and the time left. Drawn over itself on one line, a few times a second, and only once the
// run has lasted a second unless it was asked for; erased at the end unless it was asked for, in
// which case its last state stays, on a line of its own.
#pragma once

#include <atomic>
#include <chrono>
#include <optional>
#include <string>

#include "cli/cut_options.h"
#include "extraction/cut_lines.h"

namespace cli {

// The bar's text for `done` bytes of `total` after `seconds`, without the return before it.
std::string ProgressText(unsigned long long done, std::optional<unsigned long long> total,
                         double seconds);

class ProgressMeter {
 public:
  using Clock = std::chrono::steady_clock;

  // `shown`: whether the bar is drawn at all; `asked`: whether it was asked for.
  ProgressMeter(bool shown, bool asked, Clock::time_point programStart);

  bool shown() const { return shown_; }
  // `input` counting the bytes read from it into the bar, for an input of `total` bytes.
  extraction::CutInput Following(extraction::CutInput input);
  // Draws the bar when it is due; called by the cutter at least every few tens of milliseconds.
  void Tick();
  // Once the run has ended, before anything else is written to standard error.
  void Finish();

 private:
  void Draw();

  bool shown_;
  bool asked_;
  Clock::time_point programStart_;
  Clock::time_point inputStart_;
  Clock::time_point lastDrawn_;
  bool drawn_ = false;
  std::size_t drawnWidth_ = 0;
  std::optional<unsigned long long> total_;
  std::atomic<unsigned long long> done_{0};
};

}  // namespace cli
