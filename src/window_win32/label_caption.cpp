#include "window_win32/label_caption.h"

#include <cstddef>

namespace forms {

std::string StaticText(std::string_view caption) {
  std::string shown;
  for (std::size_t i = 0; i < caption.size(); ++i) {
    const char c = caption[i];
    if (c != '\n' && c != '\r') {
      shown += c;
      continue;
    }
    // The second of an LF CR or CR LF pair belongs to the same break.
    const char next = i + 1 < caption.size() ? caption[i + 1] : '\0';
    if ((next == '\n' || next == '\r') && next != c) ++i;
    shown += "\r\n";
  }
  return shown;
}

}  // namespace forms
