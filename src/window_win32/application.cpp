#include "window_win32/application.h"

// The common controls' header builds on windows.h.
// clang-format off
#include <windows.h>
#include <commctrl.h>
// clang-format on

#include <exception>
#include <new>

#include "extraction/io_error.h"

namespace forms {

namespace {

std::string& StoredTitle() {
  static std::string title;
  return title;
}

}  // namespace

Application::Application() {
  INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX),
                                ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
  ::InitCommonControlsEx(&controls);
}

void Application::SetTitle(const std::string& title) { StoredTitle() = title; }

const std::string& Application::Title() { return StoredTitle(); }

int Application::Run() {
  ::ShowWindow(mainWindow_, SW_SHOWNORMAL);
  ::UpdateWindow(mainWindow_);
  MSG message{};
  while (::GetMessageA(&message, nullptr, 0, 0) > 0) {
    if (::IsDialogMessageA(mainWindow_, &message)) continue;
    ::TranslateMessage(&message);
    ::DispatchMessageA(&message);
  }
  mainForm_.reset();
  return static_cast<int>(message.wParam);
}

void ShowException(HWND owner, const std::string& message) {
  const std::string text = message + ".";
  ::MessageBoxA(owner, text.c_str(), Application::Title().c_str(), MB_OK | MB_ICONERROR);
}

void ReportCurrentException(HWND owner) noexcept {
  try {
    try {
      throw;
    } catch (const extraction::IoError& error) {
      ShowException(owner, error.what());
    } catch (const std::bad_alloc&) {
      ShowException(owner, "Out of memory");
    } catch (const std::exception& error) {
      ShowException(owner, error.what());
    } catch (...) {
      ShowException(owner, "Unknown error");
    }
  } catch (...) {
    // Even the box could not be shown; the program goes on without it.
  }
}

}  // namespace forms
