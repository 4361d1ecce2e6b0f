#include "window/key_filter.h"

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <utility>

#include "window/application.h"

namespace form {

KeyFilter::KeyFilter(Handler handler, QObject* parent)
    : QObject(parent), handler_(std::move(handler)) {}

void KeyFilter::Serve(QLineEdit& field) { field.installEventFilter(this); }

QString KeyFilter::Filtered(const QString& typed) const {
  QString kept;
  for (QChar key : typed) {
    // The handler gets a copy of the character by reference, so it can also put another in its
    // place.
    Guard([&] { handler_(key); });
    if (key != QChar(0)) kept.append(key);
  }
  return kept;
}

bool KeyFilter::eventFilter(QObject* watched, QEvent* event) {
  auto* field = qobject_cast<QLineEdit*>(watched);
  if (field == nullptr) return false;
  if (event->type() == QEvent::KeyPress) {
    auto* keyEvent = static_cast<QKeyEvent*>(event);
    // Shortcuts such as Ctrl+V carry control characters or none; only printable text is typing.
    const QString typed = keyEvent->text();
    if (typed.isEmpty() || !typed.at(0).isPrint()) return false;
    const QString kept = Filtered(typed);
    if (kept == typed) return false;
    // As with normal typing, insert replaces the selection; when nothing was kept, the selection
    // stays.
    if (!kept.isEmpty()) field->insert(kept);
    return true;
  }
  if (event->type() == QEvent::InputMethod) {
    auto* inputEvent = static_cast<QInputMethodEvent*>(event);
    const QString committed = inputEvent->commitString();
    const QString kept = Filtered(committed);
    if (kept == committed) return false;
    // The composition still in progress is left alone: it is not in the field until committed.
    QInputMethodEvent replacement(inputEvent->preeditString(), inputEvent->attributes());
    replacement.setCommitString(kept, inputEvent->replacementStart(),
                                inputEvent->replacementLength());
    // The replacement passes through this filter again, so the handler must leave characters it
    // has already let through unchanged for this to end.
    QCoreApplication::sendEvent(field, &replacement);
    return true;
  }
  return false;
}

}  // namespace form
