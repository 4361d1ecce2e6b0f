// The Win32 control class, styles and colour each kind of control of the form's table is made
// with.
#pragma once

#include <windows.h>

#include "form/control_table.h"

namespace form {

struct ControlClass {
  const wchar_t* windowClass;
  DWORD style;
  DWORD exStyle;
};

ControlClass ClassOf(const Control& control);

// Of the radio buttons only the chosen one is a tab stop, and the controls either side of the pair
// start groups of their own, so that the arrow keys move within it.
bool StartsGroup(ControlId control);

COLORREF ColourOf(TextColour colour);

}  // namespace form
