// A run on the window's thread that keeps the window alive: every KeepGoing repaints it and drops
// the user's input rather than keeping it for later, Escape or closing the window stops the run,
// and a run long enough to notice shows the busy cursor and keeps its button pressed.
#pragma once

#include <QElapsedTimer>
#include <QObject>

#include "ports/run_progress.h"

class QAbstractButton;
class QWidget;

namespace forms {

class LiveRun final : public QObject, public ports::RunProgress {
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
