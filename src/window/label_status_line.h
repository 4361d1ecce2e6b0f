// The run's status line shown in a label. The run hands over bytes; they are shown as UTF-8, and a
// sequence that is not UTF-8 shows as replacement characters without reaching back into the run.
// A paced status line shows a new text at most every `pace`, so that a long run's lines can be
// read (and a screen reader is not flooded). The latest text is held meanwhile, and shown when its
// turn comes (the window's event loop turns during a run) or at the latest when the status line
// goes.
#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "extraction/status_line.h"

class QLabel;

class LabelStatusLine final : public extraction::StatusLine {
 public:
  explicit LabelStatusLine(QLabel& label,
                           std::chrono::milliseconds pace = std::chrono::milliseconds::zero());
  ~LabelStatusLine() override;
  LabelStatusLine(const LabelStatusLine&) = delete;
  LabelStatusLine& operator=(const LabelStatusLine&) = delete;

  void SetText(std::string_view text) override;

 private:
  void ShowHeld();
  void Show(std::string_view text);

  QLabel& label_;
  std::chrono::milliseconds pace_;
  QElapsedTimer lastShown_;
  std::optional<std::string> held_;
  QTimer turn_;
};
