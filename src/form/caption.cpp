#include "form/caption.h"

#include <cstddef>

namespace form {

std::string FoldLineBreaks(std::string_view caption) {
  std::string folded;
  folded.reserve(caption.size());
  for (std::size_t i = 0; i < caption.size(); ++i) {
    const char c = caption[i];
    if (c != '\n' && c != '\r') {
      folded += c;
      continue;
    }
    // The second of an LF CR or CR LF pair belongs to the same break.
    const char next = i + 1 < caption.size() ? caption[i + 1] : '\0';
    if ((next == '\n' || next == '\r') && next != c) ++i;
    folded += '\n';
  }
  return folded;
}

std::string WithoutAccessMarks(std::string_view caption) {
  std::string shown;
  shown.reserve(caption.size());
  for (std::size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] != '&') {
      shown += caption[i];
    } else if (i + 1 < caption.size() && caption[i + 1] == '&') {
      shown += '&';
      ++i;
    }
  }
  return shown;
}

}  // namespace form
