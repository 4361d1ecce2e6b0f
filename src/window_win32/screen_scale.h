// The screen's pixels per logical inch against the 96 the window was laid out for: every place,
// size and font height of the window is multiplied by it, so that at 96 DPI the window is exactly
// its design and at 192 DPI twice as large, with sharp text.
#pragma once

#include <windows.h>

namespace form {

class ScreenScale {
 public:
  ScreenScale() {
    HDC screen = ::GetDC(nullptr);
    dpi_ = ::GetDeviceCaps(screen, LOGPIXELSY);
    ::ReleaseDC(nullptr, screen);
    if (dpi_ <= 0) dpi_ = kDesignDpi;
  }

  static constexpr int kDesignDpi = 96;

  int operator()(int designPixels) const { return ::MulDiv(designPixels, dpi_, kDesignDpi); }
  int dpi() const { return dpi_; }

 private:
  int dpi_;
};

}  // namespace form
