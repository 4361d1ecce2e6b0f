#include "window_win32/path_field.h"

#include <memory>
#include <utility>

#include "platform/win32/wide_text.h"

namespace form {

namespace {

struct Served {
  WNDPROC fieldProcedure;
  KeyPressHandler keyPress;
  DropHandler drop;
};

constexpr wchar_t kServedProperty[] = L"VoPathField";

// The first file of a drop from Explorer, as UTF-8; empty when the drop holds none.
std::string DroppedPath(HDROP drop) {
  const UINT length = ::DragQueryFileW(drop, 0, nullptr, 0);
  if (length == 0) return {};
  // The queried length leaves out the terminating null, which the copy still writes: 8 characters
  // need a buffer of 9, and the resize drops the ninth.
  std::wstring path(length + 1, L'\0');
  const UINT copied = ::DragQueryFileW(drop, 0, path.data(), length + 1);
  path.resize(copied);
  return platform::Utf8FromWide(path);
}

LRESULT CALLBACK ServingProcedure(HWND field, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* served = static_cast<Served*>(::GetPropW(field, kServedProperty));
  // Still needed after WM_NCDESTROY has deleted the record, hence the copy.
  const WNDPROC fieldProcedure = served->fieldProcedure;
  if (message == WM_CHAR) {
    auto key = static_cast<wchar_t>(wParam & 0xFFFF);
    served->keyPress(key);
    if (key == L'\0') return 0;
    wParam = static_cast<WPARAM>(key);
  } else if (message == WM_DROPFILES) {
    const auto drop = reinterpret_cast<HDROP>(wParam);
    // The path is copied before DragFinish frees the drop's memory.
    const std::string path = DroppedPath(drop);
    ::DragFinish(drop);
    if (!path.empty()) served->drop(path);
    return 0;
  } else if (message == WM_NCDESTROY) {
    ::SetWindowLongPtrW(field, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(fieldProcedure));
    ::RemovePropW(field, kServedProperty);
    delete served;
  }
  return ::CallWindowProcW(fieldProcedure, field, message, wParam, lParam);
}

}  // namespace

void ServePathField(HWND field, KeyPressHandler keyPress, DropHandler drop) {
  auto served = std::make_unique<Served>(Served{nullptr, std::move(keyPress), std::move(drop)});
  ::SetPropW(field, kServedProperty, served.get());
  // Replacing the procedure through the W call keeps the field's characters in UTF-16.
  served->fieldProcedure = reinterpret_cast<WNDPROC>(
      ::SetWindowLongPtrW(field, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ServingProcedure)));
  served.release();
  ::DragAcceptFiles(field, TRUE);
}

}  // namespace form
