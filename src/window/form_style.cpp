#include "window/form_style.h"

namespace forms {

namespace {

constexpr int kIndicatorSize = 13;
constexpr int kCaptionSpacing = 4;

}  // namespace

int FormStyle::pixelMetric(PixelMetric metric, const QStyleOption* option,
                           const QWidget* widget) const {
  switch (metric) {
    case PM_IndicatorWidth:
    case PM_IndicatorHeight:
    case PM_ExclusiveIndicatorWidth:
    case PM_ExclusiveIndicatorHeight:
      return kIndicatorSize;
    case PM_CheckBoxLabelSpacing:
    case PM_RadioButtonLabelSpacing:
      return kCaptionSpacing;
    default:
      return QProxyStyle::pixelMetric(metric, option, widget);
  }
}

}  // namespace forms
