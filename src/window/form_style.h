// The platform's style with the check-box and radio-button metrics the window was laid out for: a
// 13-pixel indicator with its caption 4 pixels after it. Qt's own styles leave less room for the
// caption, and the window's narrowest radio button would clip its text. A click anywhere in a check
// box's or radio button's box counts, as on the platform the window was laid out for, not only on
// its indicator and caption.
#pragma once

#include <QProxyStyle>

namespace forms {

class FormStyle final : public QProxyStyle {
 public:
  int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                  const QWidget* widget = nullptr) const override;
  QRect subElementRect(SubElement element, const QStyleOption* option,
                       const QWidget* widget) const override;
};

}  // namespace forms
