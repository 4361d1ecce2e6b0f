// The picture component of the form library: it shows an image over its parent's background,
// which shows through where the image is transparent, and reports a click on it.
#pragma once

#include <QIcon>
#include <QWidget>

namespace form {

class Picture final : public QWidget {
  Q_OBJECT

 public:
  explicit Picture(QWidget* parent);

  void SetPicture(const QIcon& picture);
  // Clicks the picture as a press and release on it would; assistive technology presses it so.
  void Click();

 signals:
  void clicked();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QIcon picture_;
  bool pressed_ = false;
};

}  // namespace form
