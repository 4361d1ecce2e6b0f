#include "window/label_status_line.h"

#include <QLabel>
#include <QString>
#include <utility>

LabelStatusLine::LabelStatusLine(QLabel& label, std::chrono::milliseconds pace)
    : label_(label), pace_(pace) {
  turn_.setSingleShot(true);
  // A run may set no further text for a long while (it writes without a word): the held one
  // must not wait for it.
  turn_.callOnTimeout([this] { ShowHeld(); });
}

LabelStatusLine::~LabelStatusLine() { ShowHeld(); }

void LabelStatusLine::SetText(std::string_view text) {
  const qint64 since = lastShown_.isValid() ? lastShown_.elapsed() : pace_.count();
  if (since < pace_.count()) {
    held_.emplace(text);
    if (!turn_.isActive()) turn_.start(static_cast<int>(pace_.count() - since));
    return;
  }
  Show(text);
}

void LabelStatusLine::ShowHeld() {
  if (!held_) return;
  const std::string text = std::move(*held_);
  Show(text);
}

void LabelStatusLine::Show(std::string_view text) {
  held_.reset();
  turn_.stop();
  lastShown_.start();
  label_.setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}
