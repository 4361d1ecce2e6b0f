#include "window/picture.h"

#include <QMouseEvent>
#include <QPainter>

namespace form {

Picture::Picture(QWidget* parent) : QWidget(parent) {}

void Picture::SetPicture(const QIcon& picture) {
  picture_ = picture;
  update();
}

void Picture::Click() { emit clicked(); }

void Picture::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // QIcon picks the pixmap drawn for the screen's scale, so the picture stays crisp at scale 2.
  picture_.paint(&painter, rect());
}

void Picture::mousePressEvent(QMouseEvent* event) { pressed_ = event->button() == Qt::LeftButton; }

void Picture::mouseReleaseEvent(QMouseEvent* event) {
  // As with a button, letting go outside the picture takes the click back.
  const bool click =
      pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
  pressed_ = false;
  if (click) emit clicked();
}

}  // namespace form
