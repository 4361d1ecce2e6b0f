// The form library's application object: it connects to the display (or says plainly it cannot),
// holds the title that heads every error box, creates the main form and runs the message loop.
// Beside it lives the default error report, where every exception escaping a handler ends up.
#pragma once

#include <QApplication>
#include <QString>
#include <QWidget>
#include <memory>
#include <utility>

#include "window/display_failure.h"

namespace form {

class Application {
 public:
  Application(int& argc, char** argv);

  static void SetTitle(const QString& title);
  static QString Title();

  // The form becomes the main window: the message loop ends when it is closed.
  template <class Form, class... Arguments>
  Form& CreateForm(Arguments&&... arguments) {
    auto form = std::make_unique<Form>(std::forward<Arguments>(arguments)...);
    Form& created = *form;
    mainForm_ = std::move(form);
    return created;
  }

  // Shows the main form and handles messages until it is closed.
  int Run();

 private:
  // Declared first: it must watch the toolkit's messages while the QApplication connects.
  DisplayFailure displayFailure_;
  QApplication application_;
  std::unique_ptr<QWidget> mainForm_;
};

// The default error report for the exception being handled, the one both windows show: a modal
// box with the error icon and one OK button, titled with the application title, reading the text
// of form::ErrorReportText. Call it only inside a catch block.
void ReportCurrentException() noexcept;

// Runs `handler`; whatever it throws is shown by the default error report and goes no further, so
// the program carries on. Qt must never see an exception leave a slot or an event handler, which is
// why every handler is connected through here.
template <class Handler>
void Guard(Handler&& handler) noexcept {
  try {
    std::forward<Handler>(handler)();
  } catch (...) {
    ReportCurrentException();
  }
}

}  // namespace form
