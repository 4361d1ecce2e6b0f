#include "window/live_run.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QMetaObject>
#include <QWidget>

namespace form {

namespace {

// A run shorter than this passes unseen, without a flash of the busy cursor.
constexpr qint64 kNoticeableMilliseconds = 100;

bool IsUserInput(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::ToolTip:
    case QEvent::WhatsThis:
      return true;
    default:
      return false;
  }
}

}  // namespace

LiveRun::LiveRun(QWidget& window, QAbstractButton& button) : window_(window), button_(button) {
  started_.start();
  // Watching the whole application, not only the window, sees input before any widget does.
  qApp->installEventFilter(this);
}

LiveRun::~LiveRun() {
  qApp->removeEventFilter(this);
  if (busyShown_) {
    button_.setDown(false);
    QApplication::restoreOverrideCursor();
  }
  // Queued, so that an error report of the run is shown before the window goes.
  if (closeAsked_) QMetaObject::invokeMethod(&window_, &QWidget::close, Qt::QueuedConnection);
}

bool LiveRun::KeepGoing() {
  if (!busyShown_ && started_.elapsed() >= kNoticeableMilliseconds) ShowBusy();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  return !stopAsked_;
}

void LiveRun::ShowBusy() {
  busyShown_ = true;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  button_.setDown(true);
  // A button repaints nothing of its own while it is still emitting the click that started us.
  button_.update();
}

bool LiveRun::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Close && watched == &window_) {
    stopAsked_ = true;
    closeAsked_ = true;
    event->ignore();
    return true;
  }
  if (!IsUserInput(event->type())) return false;
  if (event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    stopAsked_ = true;
  }
  return true;
}

}  // namespace form
