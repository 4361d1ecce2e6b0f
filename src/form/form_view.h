// What the form asks of a window: a control's text, check state and enabled state, and what a
// live run asks of the window it keeps alive. Each front end (the Qt window, the Win32 window)
// implements it over its own controls; the form's tests implement it over a table in memory.
// Texts cross it in UTF-8.
#pragma once

#include <string>
#include <string_view>

#include "form/control_table.h"
#include "form/live_run.h"

namespace form {

class FormView : public RunWindow {
 public:
  // The text of a field or the caption of a control. A path field gives back the bytes last set
  // while its text is unchanged, so that a path that is not UTF-8 survives the round trip.
  virtual std::string Text(ControlId control) const = 0;
  // Line breaks are "\n"; a label that leads to no field shows "&&" as one "&".
  virtual void SetText(ControlId control, std::string_view utf8) = 0;
  virtual bool IsChecked(ControlId control) const = 0;
  virtual void SetEnabled(ControlId control, bool enabled) = 0;

 protected:
  ~FormView() = default;
};

}  // namespace form
