#include "window/accessible_faces.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include "window/picture.h"

namespace form {

namespace {

constexpr char kFaceProperty[] = "formsAccessibleFace";
// Face numbers start at 1 because an unmarked widget's missing property converts to 0.
constexpr int kFormFace = 1;
constexpr int kStatusLineFace = 2;

class StatusLineFace final : public QAccessibleWidget {
 public:
  explicit StatusLineFace(QLabel* label) : QAccessibleWidget(label, QAccessible::StatusBar) {}

  QString text(QAccessible::Text kind) const override {
    // Read from the label at each query, so the name cannot lag behind the text shown.
    if (kind == QAccessible::Name) return static_cast<QLabel*>(widget())->text();
    return QAccessibleWidget::text(kind);
  }
};

class PictureFace final : public QAccessibleWidget {
 public:
  explicit PictureFace(Picture* picture) : QAccessibleWidget(picture, QAccessible::Button) {}

  QString text(QAccessible::Text kind) const override {
    if (kind == QAccessible::Name) return widget()->toolTip();
    return QAccessibleWidget::text(kind);
  }

  QStringList actionNames() const override {
    return QStringList{QAccessibleActionInterface::pressAction()};
  }

  void doAction(const QString& action) override {
    // A disabled picture ignores the press, and other action names do nothing.
    if (action == QAccessibleActionInterface::pressAction() && widget()->isEnabled()) {
      static_cast<Picture*>(widget())->Click();
    }
  }
};

QAccessibleInterface* FaceOf(const QString& className, QObject* object) {
  if (object == nullptr || !object->isWidgetType()) return nullptr;
  // Asked once for every class the object derives from: only the most derived one answers.
  if (className != QLatin1StringView(object->metaObject()->className())) return nullptr;
  if (auto* picture = qobject_cast<Picture*>(object)) return new PictureFace(picture);
  const int face = object->property(kFaceProperty).toInt();
  if (face == kFormFace)
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
  if (face == kStatusLineFace) {
    // StatusLineFace casts its widget to QLabel unchecked, so this test must come first.
    if (auto* label = qobject_cast<QLabel*>(object)) return new StatusLineFace(label);
  }
  // Null declines the widget, leaving Qt to find another interface for it.
  return nullptr;
}

}  // namespace

void InstallAccessibleFaces() { QAccessible::installFactory(FaceOf); }

void ShowAsForm(QWidget& form) { form.setProperty(kFaceProperty, kFormFace); }

void ShowAsStatusLine(QLabel& label) { label.setProperty(kFaceProperty, kStatusLineFace); }

}  // namespace form
