// Hints: a tooltip window that shows a fixed text while the mouse rests on a control. The texts
// are ours, in UTF-8, and reach the tooltip as UTF-16, so that the Russian ones show on every
// system whatever its code page.
#pragma once

#include <windows.h>

#include <string_view>

namespace form {

class Hints {
 public:
  // Hints of the controls of `form`, drawn in `font`.
  Hints(HWND form, HFONT font);

  void Add(HWND control, std::string_view utf8Text);

 private:
  HWND form_;
  HWND tooltip_;
};

}  // namespace form
