#include "window/label_status_line.h"

#include <QLabel>
#include <QString>
#include <utility>

LabelStatusLine::LabelStatusLine(QLabel& label, std::chrono::milliseconds pace)
    : label_(label), pace_(pace) {}

LabelStatusLine::~LabelStatusLine() {
  if (!held_) return;
  const std::string text = std::move(*held_);
  Show(text);
}

void LabelStatusLine::SetText(std::string_view text) {
  if (lastShown_.isValid() && lastShown_.elapsed() < pace_.count()) {
    held_.emplace(text);
    return;
  }
  Show(text);
}

void LabelStatusLine::Show(std::string_view text) {
  held_.reset();
  lastShown_.start();
  label_.setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}
