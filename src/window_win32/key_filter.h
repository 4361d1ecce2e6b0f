// The key-press event of the form library for text fields: every character typed into a served
// field reaches the handler first, as the field's own window receives it (WM_CHAR, a byte of the
// system code page), and a character the handler replaces by 0 never enters the field. Pasted
// text is no typed character and passes.
#pragma once

#include <windows.h>

#include <functional>

namespace forms {

using KeyPressHandler = std::function<void(char& key)>;

// Puts `handler` in front of `field` for the field's whole life.
void ServeKeyPress(HWND field, KeyPressHandler handler);

}  // namespace forms
