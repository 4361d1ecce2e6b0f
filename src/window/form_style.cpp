#include "window/form_style.h"

#include <QStyleOption>

namespace form {

namespace {

constexpr int kIndicatorSize = 13;
constexpr int kCaptionSpacing = 4;

}  // namespace

int FormStyle::pixelMetric(PixelMetric metric, const QStyleOption* option,
                           const QWidget* widget) const {
  switch (metric) {
    // Width and height share one value, so check boxes and radio buttons both get a square
    // indicator.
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

QRect FormStyle::subElementRect(SubElement element, const QStyleOption* option,
                                const QWidget* widget) const {
  // `option` carries the widget's whole box; without it the base style has to answer.
  if ((element == SE_CheckBoxClickRect || element == SE_RadioButtonClickRect) &&
      option != nullptr) {
    return option->rect;
  }
  return QProxyStyle::subElementRect(element, option, widget);
}

}  // namespace form
