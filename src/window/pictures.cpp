#include "window/pictures.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>
#include <functional>

namespace {

constexpr int kDesignSize = 16;
// The window's own sizes: its title bar and task bar entry at scales 1 to 4.
constexpr int kSizes[] = {16, 32, 48, 64};

using Drawing = std::function<void(QPainter&)>;

// Draws with `draw` on a 16-unit grid, scaled to `size` pixels.
QImage DrawnImage(const Drawing& draw, int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.scale(static_cast<double>(size) / kDesignSize, static_cast<double>(size) / kDesignSize);
  draw(painter);
  painter.end();
  return image;
}

QIcon Drawn(const Drawing& draw) {
  QIcon icon;
  for (int size : kSizes) icon.addPixmap(QPixmap::fromImage(DrawnImage(draw, size)));
  return icon;
}

// The installed scalable icon, votamberlit.svg, is this drawing written out by hand; change both.
void DrawProgramIcon(QPainter& painter) {
  // Half-unit coordinates put one-unit lines on whole pixels at whole-number scales.
  painter.setPen(QPen(QColor(0x40, 0x40, 0x40), 1));
  painter.setBrush(Qt::white);
  painter.drawRect(QRectF(2.5, 0.5, 11, 15));
  const QPen cut(QColor(0xa0, 0xa0, 0xa0), 1, Qt::SolidLine, Qt::FlatCap);
  const QPen kept(QColor(0x00, 0x00, 0x80), 1, Qt::SolidLine, Qt::FlatCap);
  for (double y : {3.5, 6.5, 9.5, 12.5}) {
    painter.setPen(cut);
    painter.drawLine(QPointF(4, y), QPointF(6, y));
    painter.drawLine(QPointF(10, y), QPointF(12, y));
    painter.setPen(kept);
    painter.drawLine(QPointF(6, y), QPointF(10, y));
  }
  painter.setPen(QPen(QColor(0x80, 0x00, 0x00), 1, Qt::SolidLine, Qt::FlatCap));
  painter.drawLine(QPointF(5.5, 2), QPointF(5.5, 14));
  painter.drawLine(QPointF(10.5, 2), QPointF(10.5, 14));
}

}  // namespace

QIcon ProgramIcon() { return Drawn(DrawProgramIcon); }

QImage ProgramIconImage(int size) { return DrawnImage(DrawProgramIcon, size); }

QIcon StartPicture() {
  return Drawn([](QPainter& painter) {
    painter.setPen(QPen(QColor(0x1b, 0x5e, 0x20), 1));
    painter.setBrush(QColor(0x2e, 0x7d, 0x32));
    painter.drawEllipse(QRectF(0.5, 0.5, 15, 15));
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawPolygon(QPolygonF({QPointF(6, 4), QPointF(12, 8), QPointF(6, 12)}));
  });
}
