#include "window/field_bytes.h"

#include <QByteArray>
#include <QLineEdit>
#include <QString>
#include <QVariant>

namespace form {

namespace {

constexpr char kSourceBytes[] = "sourceBytes";

}  // namespace

void SetTextBytes(QLineEdit& field, const std::string& bytes) {
  const QByteArray source(bytes.data(), static_cast<qsizetype>(bytes.size()));
  field.setText(QString::fromUtf8(source));
  field.setProperty(kSourceBytes, source);
}

std::string TextBytes(const QLineEdit& field) {
  const QByteArray source = field.property(kSourceBytes).toByteArray();
  // Typing does not clear the property, so only this comparison shows whether the bytes still
  // match the text.
  if (!source.isEmpty() && field.text() == QString::fromUtf8(source)) return source.toStdString();
  return field.text().toUtf8().toStdString();
}

}  // namespace form
