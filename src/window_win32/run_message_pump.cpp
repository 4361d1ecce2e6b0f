#include "window_win32/run_message_pump.h"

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

RunMessagePump::RunMessagePump(HWND form, HWND searchButton, RunMessagePump*& slot)
    : form_(form), searchButton_(searchButton), slot_(slot) {
  slot_ = this;
  // The keys then go to the window itself, where Escape is seen, rather than to no window at all.
  ::SetFocus(form_);
  ::EnableWindow(searchButton_, FALSE);
  ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
}

RunMessagePump::~RunMessagePump() {
  DropQueuedInput();
  slot_ = nullptr;
  ::EnableWindow(searchButton_, TRUE);
  ::SetFocus(searchButton_);
  ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
  if (closeRequested_) ::PostMessageW(form_, WM_CLOSE, 0, 0);
}

bool RunMessagePump::KeepGoing() {
  MSG message{};
  while (!stopRequested_ && !closeRequested_ &&
         ::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      // The loop that waits for it must still see it.
      ::PostQuitMessage(static_cast<int>(message.wParam));
      stopRequested_ = true;
    } else if (IsKeyboardInput(message.message)) {
      const bool keyDown = message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN;
      if (keyDown && message.wParam == VK_ESCAPE) stopRequested_ = true;
      if (message.message == WM_SYSKEYDOWN && message.wParam == VK_F4 &&
          (message.lParam & kAltHeld) != 0) {
        closeRequested_ = true;
      }
    } else if (!IsClientMouseInput(message.message)) {
      // Painting, timers of the controls, and the frame's own buttons (so that the window can
      // still be closed, or moved out of the way).
      ::DispatchMessageW(&message);
    }
  }
  return !stopRequested_ && !closeRequested_;
}

}  // namespace form
