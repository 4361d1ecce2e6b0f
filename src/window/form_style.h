// The platform's style with the metrics the window was laid out for: a 13-pixel indicator with its
// caption 4 pixels after it (Qt's leave less, clipping the narrowest radio button), and a click
// anywhere in a check box's or radio button's box counting, not only on indicator and caption.
#pragma once

#include <QProxyStyle>

namespace form {

class FormStyle final : public QProxyStyle {
 public:
  int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                  const QWidget* widget = nullptr) const override;
  QRect subElementRect(SubElement element, const QStyleOption* option,
                       const QWidget* widget) const override;
};

}  // namespace form
