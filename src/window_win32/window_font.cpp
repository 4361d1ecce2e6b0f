#include "window_win32/window_font.h"

#include <string>

#include "form/control_table.h"
#include "platform/win32/wide_text.h"

namespace form {

HFONT WindowFont(const ScreenScale& scale, int height, BYTE charset) {
  // "MS Sans Serif" is a bitmap font drawn for 96 DPI, whose sizes stop short of twice its design;
  // at any other resolution its outline twin is asked for, so that the text grows with the window.
  const bool designed = scale.dpi() == ScreenScale::kDesignDpi;
  const std::wstring face = designed ? platform::WideFromUtf8(kFontName) : L"Microsoft Sans Serif";
  return ::CreateFontW(scale(height), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, charset,
                       designed ? OUT_DEFAULT_PRECIS : OUT_OUTLINE_PRECIS, CLIP_DEFAULT_PRECIS,
                       // A system without the bitmap font for `charset` draws an outline font in
                       // its place, sharp like the bitmap rather than smoothed grey at 6 points.
                       designed ? NONANTIALIASED_QUALITY : DEFAULT_QUALITY,
                       DEFAULT_PITCH | FF_SWISS, face.c_str());
}

BYTE CharsetFor(std::wstring_view texts) {
  for (wchar_t c : texts) {
    if (c >= 0x0400 && c <= 0x04FF) return RUSSIAN_CHARSET;
  }
  return DEFAULT_CHARSET;
}

}  // namespace form
