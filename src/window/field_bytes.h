// A text field's text as the bytes of a path. A path from the file system need not be UTF-8: the
// field shows it as well as it can, and while its text stays as set, the bytes come back as they
// were rather than as the replacement characters shown for them.
#pragma once

#include <string>

class QLineEdit;

namespace form {

void SetTextBytes(QLineEdit& field, const std::string& bytes);

// The bytes last set while the text is unchanged since; otherwise the text as UTF-8.
std::string TextBytes(const QLineEdit& field);

}  // namespace form
