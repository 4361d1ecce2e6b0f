// The progress bar on standard error: one bar for the whole run, however many inputs it cuts,
// showing the bytes read of the inputs' length where every length is known, the time since the
// start, the rate and the time left. Drawn over itself on one line a few times a second, never
// wider than the terminal is at that moment (so that it never wraps), and only once the run has
// lasted a second unless it was asked for. A bar that was not asked for is erased at the end; one
// that was asked for is replaced by a last line with the bytes read, the time and the rate.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "extraction/cut_lines.h"

namespace cli {

// What a frame of the bar shows.
struct ProgressFigures {
  unsigned long long done = 0;
  std::optional<unsigned long long> total;  // nothing: some input's length is not known
  double seconds = 0;                       // since the run began
};

// A frame of the bar, without the return before it, in fewer than `columns` characters.
std::string ProgressText(const ProgressFigures& figures, std::size_t columns);

// The last line of a bar that was asked for, without its line end.
std::string ProgressSummary(unsigned long long done, double seconds);

class ProgressMeter {
 public:
  using Clock = std::chrono::steady_clock;

  // `shown`: whether the bar is drawn at all; `asked`: whether it was asked for. `inputs`: the
  // run's inputs, whose lengths as they stand make the bar's total ("-" the standard input).
  ProgressMeter(bool shown, bool asked, Clock::time_point programStart,
                const std::vector<std::string>& inputs);

  bool shown() const { return shown_; }
  // `input`, the run's input number `index`, counting the bytes read from it into the bar.
  extraction::CutInput Following(std::size_t index, extraction::CutInput input);
  // Draws the bar when it is due; called by the cutter at least every few tens of milliseconds.
  void Tick();
  // Takes the bar off its line, before a message is written to standard error; it comes back
  // at the next tick.
  void Erase();
  // Once the run has ended, before anything else is written to standard error.
  void Finish();

 private:
  void Draw();
  ProgressFigures Figures() const;
  double Seconds() const;

  bool shown_;
  bool asked_;
  Clock::time_point programStart_;
  Clock::time_point lastDrawn_;
  bool drawn_ = false;
  std::size_t drawnWidth_ = 0;
  std::vector<std::optional<unsigned long long>> lengths_;  // each input's, as far as known
  std::optional<unsigned long long> current_;               // the length of the input being read
  unsigned long long finished_ = 0;                         // bytes of the inputs read before it
  std::atomic<unsigned long long> done_{0};                 // bytes read of the input being read
};

}  // namespace cli
