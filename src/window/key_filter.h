// The key-press event of the form library for text fields: every character the user types reaches
// the handler first, which may replace it by the character 0 so that it never enters the field.
// Characters committed by an input method count as typed; pasted text is not typed and passes.
#pragma once

#include <QChar>
#include <QObject>
#include <QString>
#include <functional>

class QLineEdit;

namespace form {

class KeyFilter final : public QObject {
 public:
  using Handler = std::function<void(QChar& key)>;

  KeyFilter(Handler handler, QObject* parent);

  void Serve(QLineEdit& field);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // `typed` with every character the handler replaced by 0 left out.
  QString Filtered(const QString& typed) const;

  Handler handler_;
};

}  // namespace form
