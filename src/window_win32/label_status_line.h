// The run's status line shown by a label: each text the run sets (UTF-8) replaces the label's
// caption as UTF-16, without "&" prefixes, since it is the user's own data.
#pragma once

#include <windows.h>

#include <string_view>

#include "platform/win32/wide_text.h"
#include "ports/status_line.h"

class LabelStatusLine final : public ports::StatusLine {
 public:
  explicit LabelStatusLine(HWND label) : label_(label) {}

  void SetText(std::string_view text) override {
    ::SetWindowTextW(label_, platform::WideFromUtf8(text).c_str());
  }

 private:
  HWND label_;
};
