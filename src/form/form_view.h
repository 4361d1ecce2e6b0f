// What the form asks of a window: a control's text, check state and enabled state, and a search
// run while the window stays alive. Each front end (the Qt window, the Win32 window) implements it
// over its own controls; the form's tests implement it over a table in memory. Texts cross it in
// UTF-8.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "form/control_table.h"
#include "ports/run_progress.h"
#include "ports/status_line.h"

namespace form {

class FormView {
 public:
  // The text of a field or the caption of a control. A path field gives back the bytes last set
  // while its text is unchanged, so that a path that is not UTF-8 survives the round trip.
  virtual std::string Text(ControlId control) const = 0;
  // Line breaks are "\n"; a label that leads to no field shows "&&" as one "&".
  virtual void SetText(ControlId control, std::string_view utf8) = 0;
  virtual bool IsChecked(ControlId control) const = 0;
  virtual void SetEnabled(ControlId control, bool enabled) = 0;
  // Calls `search` with the window's status line and the progress port of a run that keeps the
  // window painted and drops the user's input meanwhile; returns when `search` does.
  using Search = std::function<void(ports::StatusLine& statusLine, ports::RunProgress& progress)>;
  virtual void RunWhileAlive(const Search& search) = 0;

 protected:
  ~FormView() = default;
};

}  // namespace form
