// The run's status line shown in a label. The run hands over bytes; they are shown as UTF-8, and a
// sequence that is not UTF-8 shows as replacement characters without reaching back into the run.
#pragma once

#include <string_view>

#include "extraction/status_line.h"

class QLabel;

class LabelStatusLine final : public extraction::StatusLine {
 public:
  explicit LabelStatusLine(QLabel& label) : label_(label) {}

  void SetText(std::string_view text) override;

 private:
  QLabel& label_;
};
