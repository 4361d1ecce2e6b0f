// The run's status line shown in a label, its bytes as UTF-8 (anything else shows as replacement
// characters). Paced, it shows a new text at most every `pace`, so that a long run can be read;
// the latest text waits for its turn, or at the latest for the status line to go.
#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "ports/status_line.h"

class QLabel;

class LabelStatusLine final : public ports::StatusLine {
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
