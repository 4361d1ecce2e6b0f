#include "window/application.h"

#include <QMessageBox>
#include <string>

#include "form/error_report.h"
#include "window/accessible_faces.h"

namespace form {

Application::Application(int& argc, char** argv) : application_(argc, argv) {
  displayFailure_.Connected();
  InstallAccessibleFaces();
}

void Application::SetTitle(const QString& title) {
  // The display name is what Qt gives the desktop as the program's name.
  QGuiApplication::setApplicationDisplayName(title);
}

QString Application::Title() { return QGuiApplication::applicationDisplayName(); }

int Application::Run() {
  if (mainForm_) mainForm_->show();
  return QApplication::exec();
}

namespace {

void ShowErrorBox(const QString& text) {
  QMessageBox box(QMessageBox::Critical, Application::Title(), text, QMessageBox::Ok,
                  QApplication::activeWindow());
  box.exec();
}

}  // namespace

void ReportCurrentException() noexcept {
  const std::string text = form::ErrorReportText();
  // A failure inside the report itself has nowhere left to go; the program goes on without it.
  try {
    ShowErrorBox(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
  } catch (...) {
  }
}

}  // namespace form
