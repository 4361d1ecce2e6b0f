// The application object of our small Win32 form library: it holds the title that heads every
// error box, owns the main form, and runs the message loop with dialog navigation (Tab, arrows,
// Return on the focused button). Beside it lives the default error report, where every exception
// that escapes a handler ends up.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <utility>

namespace form {

class Application {
 public:
  Application();

  static void SetTitle(const std::string& title);
  static const std::string& Title();

  // The form becomes the main window: the message loop ends when it is destroyed.
  template <class Form, class... Arguments>
  Form& CreateForm(Arguments&&... arguments) {
    auto form = std::make_unique<Form>(std::forward<Arguments>(arguments)...);
    Form& created = *form;
    mainWindow_ = created.Handle();
    mainForm_ = std::shared_ptr<void>(std::move(form));
    return created;
  }

  // Shows the main form and handles messages until it is destroyed; the program's exit code.
  int Run();

 private:
  std::shared_ptr<void> mainForm_;
  HWND mainWindow_ = nullptr;
};

// The default error report for the exception being handled, the one both windows show: a modal
// box with the error icon and one OK button, titled with the application title, reading the text
// of form::ErrorReportText. Call it only inside a catch block.
void ReportCurrentException(HWND owner) noexcept;

}  // namespace form
