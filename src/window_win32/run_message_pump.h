// The window's messages between a search's steps, the run going on on the window's thread: what
// needs painting is painted (the status line among it) and the frame's own buttons work, while
// the user's mouse and keyboard input is dropped, never replayed after the run. Escape stops the
// run; Alt+F4 asks to close the window, which stops it too. The message loop's quit stops it and
// is kept for the loop.
#pragma once

#include "form/live_run.h"

namespace form {

// Handles every message waiting for this thread, until the run is stopping.
void PumpRunMessages(RunControl& run);

}  // namespace form
