#include "window_win32/control_text.h"

#include "platform/win32/wide_text.h"

namespace form {

std::wstring WindowText(HWND window) {
  std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
  const int length = ::GetWindowTextW(window, text.data(), static_cast<int>(text.size()));
  text.resize(static_cast<std::size_t>(length < 0 ? 0 : length));
  return text;
}

std::wstring ControlText(std::string_view utf8) {
  std::wstring text;
  for (wchar_t c : platform::WideFromUtf8(utf8)) {
    if (c == L'\n') text += L'\r';
    text += c;
  }
  return text;
}

}  // namespace form
