// Texts between the program's UTF-8 and a control's UTF-16.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace form {

// The text or caption `window` shows.
std::wstring WindowText(HWND window);

// `utf8` as a control takes it; a static control breaks its lines at CR LF.
std::wstring ControlText(std::string_view utf8);

}  // namespace form
