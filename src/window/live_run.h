// A run on the window's own thread that keeps the window alive. The run calls KeepGoing often;
// each call repaints the window and reads what the user did. Input that arrives meanwhile is
// dropped, never kept for after the run; Escape, or closing the window, asks the run to stop, and
// a closed window really closes once the run is over. A run long enough to be noticed shows the
// busy cursor, and the button that started it stays pressed until it ends.
#pragma once

#include <QElapsedTimer>
#include <QObject>

#include "extraction/run_progress.h"

class QAbstractButton;
class QWidget;

namespace forms {

class LiveRun final : public QObject, public extraction::RunProgress {
 public:
  LiveRun(QWidget& window, QAbstractButton& button);
  ~LiveRun() override;
  LiveRun(const LiveRun&) = delete;
  LiveRun& operator=(const LiveRun&) = delete;

  bool KeepGoing() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ShowBusy();

  QWidget& window_;
  QAbstractButton& button_;
  QElapsedTimer started_;
  bool busyShown_ = false;
  bool stopAsked_ = false;
  bool closeAsked_ = false;
};

}  // namespace forms
