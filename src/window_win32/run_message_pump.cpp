#include "window_win32/run_message_pump.h"

#include <windows.h>

#include <utility>

namespace form {

namespace {

bool IsKeyboardInput(UINT message) { return message >= WM_KEYFIRST && message <= WM_KEYLAST; }

bool IsClientMouseInput(UINT message) {
  return message >= WM_MOUSEFIRST && message <= WM_MOUSELAST;
}

void DropQueuedInput() {
  // PeekMessage hands out the loop's quit whatever range it is asked for; it goes back, last.
  bool quit = false;
  int exitCode = 0;
  for (const auto& [first, last] :
       {std::pair{WM_KEYFIRST, WM_KEYLAST}, std::pair{WM_MOUSEFIRST, WM_MOUSELAST}}) {
    MSG message{};
    while (::PeekMessageW(&message, nullptr, first, last, PM_REMOVE)) {
      if (message.message == WM_QUIT) {
        quit = true;
        exitCode = static_cast<int>(message.wParam);
      }
    }
  }
  if (quit) ::PostQuitMessage(exitCode);
}

constexpr LPARAM kAltHeld = LPARAM{1} << 29;

}  // namespace

void PumpRunMessages(RunControl& run) {
  MSG message{};
  while (!run.Stopping() && ::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      // The loop that waits for it must still see it.
      ::PostQuitMessage(static_cast<int>(message.wParam));
      run.Stop();
    } else if (IsKeyboardInput(message.message)) {
      const bool keyDown = message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN;
      if (keyDown && message.wParam == VK_ESCAPE) run.Stop();
      if (message.message == WM_SYSKEYDOWN && message.wParam == VK_F4 &&
          (message.lParam & kAltHeld) != 0) {
        run.Close();
      }
    } else if (!IsClientMouseInput(message.message)) {
      // Painting, timers of the controls, and the frame's own buttons (so that the window can
      // still be closed, or moved out of the way).
      ::DispatchMessageW(&message);
    }
  }
  // What input is left once the run stops would otherwise reach the window after it.
  if (run.Stopping()) DropQueuedInput();
}

}  // namespace form
