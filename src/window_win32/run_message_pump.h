// Keeps the window alive while a search runs on its thread: between the run's steps it paints
// what needs painting (the status line among it) and shows the busy cursor, while the user's mouse
// and keyboard input is dropped, never replayed after the run. Escape, or a request to close the
// window, stops the run; a close is carried out once the run has ended. Search stays disabled for
// the run's length.
#pragma once

#include <windows.h>

#include "ports/run_progress.h"

namespace forms {

class RunMessagePump final : public ports::RunProgress {
 public:
  // Registers itself in `slot` for the window procedure to find, for as long as it lives.
  RunMessagePump(HWND form, HWND searchButton, RunMessagePump*& slot);
  // Drops what input is still queued, enables Search again and closes the window if asked to.
  ~RunMessagePump() override;
  RunMessagePump(const RunMessagePump&) = delete;
  RunMessagePump& operator=(const RunMessagePump&) = delete;

  bool KeepGoing() override;

  // The window was asked to close meanwhile.
  void RequestClose() { closeRequested_ = true; }

 private:
  HWND form_;
  HWND searchButton_;
  RunMessagePump*& slot_;
  bool stopRequested_ = false;
  bool closeRequested_ = false;
};

}  // namespace forms
