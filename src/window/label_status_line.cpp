#include "window/label_status_line.h"

#include <QLabel>
#include <QString>

void LabelStatusLine::SetText(std::string_view text) {
  label_.setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}
