// The platform's style with the check-box and radio-button metrics the window was laid out for: a
// 13-pixel indicator with its caption 4 pixels after it. Qt's own styles leave less room for the
// caption, and the window's narrowest radio button would clip its text.
#pragma once

#include <QProxyStyle>

namespace forms {

class FormStyle final : public QProxyStyle {
 public:
  int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                  const QWidget* widget = nullptr) const override;
};

}  // namespace forms
