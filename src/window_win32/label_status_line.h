// The run's status line shown by a label: each text the run sets replaces the label's caption, as
// bytes of the system code page and without "&" prefixes, since it is the user's own data.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "extraction/status_line.h"

class LabelStatusLine final : public extraction::StatusLine {
 public:
  explicit LabelStatusLine(HWND label) : label_(label) {}

  void SetText(std::string_view text) override {
    const std::string caption(text);
    ::SetWindowTextA(label_, caption.c_str());
  }

 private:
  HWND label_;
};
