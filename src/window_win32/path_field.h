// The events of the form library's path fields: every character typed into a served field reaches
// the key handler first, as the field's own window receives it (WM_CHAR, a UTF-16 unit), and a
// character the handler replaces by 0 never enters the field; pasted text is no typed character
// and passes. A file dropped on the field from Explorer goes to the drop handler by its path, in
// UTF-8; of several files, the first.
#pragma once

// The shell's header builds on windows.h.
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include <functional>
#include <string>

namespace form {

using KeyPressHandler = std::function<void(wchar_t& key)>;
using DropHandler = std::function<void(const std::string& path)>;

// Puts both handlers in front of `field` for the field's whole life, and lets it take drops.
void ServePathField(HWND field, KeyPressHandler keyPress, DropHandler drop);

}  // namespace form
