// The window's fonts: "MS Sans Serif" at the screen's scale, in the character set its texts need.
#pragma once

#include <windows.h>

#include <string_view>

#include "window_win32/screen_scale.h"

namespace form {

// The form's font at `height` (in the form library's sense: negative, the character height in
// pixels of the 96-DPI design) in `charset`.
HFONT WindowFont(const ScreenScale& scale, int height, BYTE charset);

// A bitmap font holds the characters of one code page, the system's unless a character set is
// asked for: texts with Cyrillic ask for the Cyrillic one, so that they show on a Western system
// too instead of as boxes. Latin letters look the same in both.
BYTE CharsetFor(std::wstring_view texts);

}  // namespace form
