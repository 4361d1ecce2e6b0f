#include "window/application.h"

#include <QMessageBox>
#include <exception>
#include <new>

#include "window/accessible_faces.h"

namespace forms {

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

void ShowException(const QString& message) {
  QMessageBox box(QMessageBox::Critical, Application::Title(), message + QLatin1Char('.'),
                  QMessageBox::Ok, QApplication::activeWindow());
  box.exec();
}

void ReportCurrentException() noexcept {
  // A failure inside the report itself has nowhere left to go; the program goes on without it.
  try {
    try {
      throw;
    } catch (const std::bad_alloc&) {
      ShowException(QStringLiteral("Out of memory"));
    } catch (const std::exception& error) {
      ShowException(QString::fromUtf8(error.what()));
    } catch (...) {
      ShowException(QStringLiteral("Unknown error"));
    }
  } catch (...) {
  }
}

}  // namespace forms
