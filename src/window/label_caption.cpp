#include "window/label_caption.h"

#include <cstddef>
#include <string>

namespace forms {

QString LabelText(std::string_view caption) {
  std::string shown;
  for (std::size_t i = 0; i < caption.size(); ++i) {
    const char c = caption[i];
    if (c == '&') {
      if (i + 1 < caption.size() && caption[i + 1] == '&') {
        shown += '&';
        ++i;
      }
    } else if (c == '\n' || c == '\r') {
      // The second of an LF CR or CR LF pair belongs to the same break.
      const char next = i + 1 < caption.size() ? caption[i + 1] : '\0';
      if ((next == '\n' || next == '\r') && next != c) ++i;
      shown += '\n';
    } else {
      shown += c;
    }
  }
  return QString::fromUtf8(shown.data(), static_cast<qsizetype>(shown.size()));
}

}  // namespace forms
