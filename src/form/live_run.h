// A search run on the window's thread that keeps the window alive, the same in every window: the
// window handles what is waiting between the run's steps and drops the user's input; Escape stops
// the run, and closing the window stops it and closes the window once it is over. A run long
// enough to notice shows the busy cursor and Search drawn pressed (still enabled, so that its text
// does not flash grey); the status line shows a new text at most every kStatusPace, the latest
// one waiting for its turn, so that a long run can be read and a screen reader keeps up.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "ports/clock.h"
#include "ports/run_progress.h"
#include "ports/status_line.h"

namespace form {

// A run shorter than this passes unseen, without a flash of the busy cursor.
inline constexpr std::chrono::milliseconds kBusyAfter{100};
inline constexpr std::chrono::milliseconds kStatusPace{250};

// What a window's event handling may ask of the run it serves.
class RunControl {
 public:
  // Escape: the run stops, leaving every file as it was.
  virtual void Stop() = 0;
  // The window is to close: the run stops, and the window closes once it is over.
  virtual void Close() = 0;
  virtual bool Stopping() const = 0;

 protected:
  ~RunControl() = default;
};

// What a live run asks of the window it keeps alive.
class RunWindow {
 public:
  // Handles what is waiting for the window (painting, the frame's own buttons) and drops the
  // user's mouse and keyboard input instead of keeping it for later; Escape calls run.Stop() and
  // a request to close the window run.Close(). Once the run is stopping, the rest may wait.
  virtual void PumpEvents(RunControl& run) = 0;
  // The busy cursor and Search drawn pressed, or neither.
  virtual void ShowBusy(bool busy) = 0;
  // `utf8` in the status line, as it stands: the user's own data, "&" included.
  virtual void ShowStatus(std::string_view utf8) = 0;
  // Closes the window once the handler that ran the search has returned, after whatever error
  // report the run ended in.
  virtual void CloseLater() = 0;

 protected:
  ~RunWindow() = default;
};

class LiveRun final : public ports::RunProgress, public ports::StatusLine, public RunControl {
 public:
  LiveRun(RunWindow& window, const ports::Clock& clock);
  // Shows the status text still waiting, drops the input that came after the last step, ends the
  // busy look and closes the window if it was asked to close.
  ~LiveRun() override;
  LiveRun(const LiveRun&) = delete;
  LiveRun& operator=(const LiveRun&) = delete;

  bool KeepGoing() override;
  void SetText(std::string_view text) override;

  void Stop() override { stopAsked_ = true; }
  void Close() override { stopAsked_ = closeAsked_ = true; }
  bool Stopping() const override { return stopAsked_; }

 private:
  void Show(std::string_view text);

  RunWindow& window_;
  const ports::Clock& clock_;
  std::chrono::steady_clock::time_point started_;
  std::chrono::steady_clock::time_point lastShown_;
  bool shownAny_ = false;
  std::string held_;
  bool holding_ = false;
  bool busyShown_ = false;
  bool stopAsked_ = false;
  bool closeAsked_ = false;
};

}  // namespace form
