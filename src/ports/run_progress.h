// How a caller that must stay responsive follows a long run and may stop it. The run calls it on
// the caller's own thread, so a window can repaint and read its input there; the run itself knows
// nothing of what the caller does meanwhile.
#pragma once

#include <chrono>

namespace ports {

// The longest stretch of work between two calls of RunProgress::KeepGoing, short enough for a
// window to repaint and answer a key without seeming stuck.
inline constexpr std::chrono::milliseconds kProgressInterval{50};

class RunProgress {
 public:
  virtual ~RunProgress() = default;
  // Called on the thread that started the run, at least every kProgressInterval while it works,
  // right after the status line has been brought up to date. Returning false stops the run: every
  // file is left as it was before the run began.
  virtual bool KeepGoing() = 0;
};

enum class RunOutcome { kFinished, kStopped };

}  // namespace ports
