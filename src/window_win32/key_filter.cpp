/*
 * Subclasses a field: a Served record, hung on the window as a property, carries the handler and
 * the original procedure. FilteringProcedure looks it up for each message, and it is freed when
 * the field's window is destroyed.
 */
#include "window_win32/key_filter.h"

#include <memory>
#include <utility>

namespace forms {

namespace {

struct Served {
  WNDPROC fieldProcedure;
  KeyPressHandler handler;
};

constexpr char kServedProperty[] = "VoKeyPress";

LRESULT CALLBACK FilteringProcedure(HWND field, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* served = static_cast<Served*>(::GetPropA(field, kServedProperty));
  // Copied out first, because WM_NCDESTROY deletes the record before the final call.
  const WNDPROC fieldProcedure = served->fieldProcedure;
  if (message == WM_CHAR) {
    char key = static_cast<char>(wParam & 0xFF);
    served->handler(key);
    if (key == '\0') return 0;
    // Widened as unsigned: byte 0xE0 stays 224, where a signed char would be sign-extended.
    wParam = static_cast<unsigned char>(key);
  } else if (message == WM_NCDESTROY) {
    ::SetWindowLongPtrA(field, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(fieldProcedure));
    ::RemovePropA(field, kServedProperty);
    delete served;
  }
  return ::CallWindowProcA(fieldProcedure, field, message, wParam, lParam);
}

}  // namespace

void ServeKeyPress(HWND field, KeyPressHandler handler) {
  auto served = std::make_unique<Served>(Served{nullptr, std::move(handler)});
  ::SetPropA(field, kServedProperty, served.get());
  // Replacing the procedure through the ANSI call keeps the field's characters in the code page.
  served->fieldProcedure = reinterpret_cast<WNDPROC>(
      ::SetWindowLongPtrA(field, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&FilteringProcedure)));
  // From here the record lives as long as the window; WM_NCDESTROY deletes it.
  served.release();
}

}  // namespace forms
