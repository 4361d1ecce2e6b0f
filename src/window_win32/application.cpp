#include "window_win32/application.h"

// The common controls' header builds on windows.h.
// clang-format off
#include <windows.h>
#include <commctrl.h>
// clang-format on

#include "form/error_report.h"
#include "platform/win32/wide_text.h"

namespace form {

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
  while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
    // Dialog navigation gets each message first; one it handles must not be translated and
    // dispatched again.
    if (::IsDialogMessageW(mainWindow_, &message)) continue;
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
  // The form object goes before Run returns, while what it refers to in the caller still exists.
  mainForm_.reset();
  return static_cast<int>(message.wParam);
}

namespace {

void ShowErrorBox(HWND owner, const std::string& text) {
  ::MessageBoxW(owner, platform::WideFromUtf8(text).c_str(),
                platform::WideFromUtf8(Application::Title()).c_str(), MB_OK | MB_ICONERROR);
}

}  // namespace

void ReportCurrentException(HWND owner) noexcept {
  const std::string text = form::ErrorReportText();
  try {
    ShowErrorBox(owner, text);
  } catch (...) {
    // Even the box could not be shown; the program goes on without it.
  }
}

}  // namespace form
