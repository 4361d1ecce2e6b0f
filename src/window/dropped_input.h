// The user's input while a search runs on the window's thread: for as long as it lives, every
// mouse, keyboard, touch or drag event of the application is dropped rather than kept for later,
// and Escape stops the run it serves.
#pragma once

#include <QObject>

#include "form/live_run.h"

namespace form {

class DroppedInput final : public QObject {
 public:
  explicit DroppedInput(RunControl& run);
  ~DroppedInput() override;
  DroppedInput(const DroppedInput&) = delete;
  DroppedInput& operator=(const DroppedInput&) = delete;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  RunControl& run_;
};

}  // namespace form
