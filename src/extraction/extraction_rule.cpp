#include "extraction/extraction_rule.h"

#include <cstddef>

#include "extraction/substring_search.h"

namespace extraction {

namespace {

// Positions count from 1 and 0 means "not found", so that the steps of the rule read as they are
// usually stated. An empty needle is never found.
std::size_t Find(std::string_view needle, std::string_view text) {
  std::size_t at = FindSubstring(text, needle);
  return at == std::string_view::npos ? 0 : at + 1;
}

// Drops everything up to and including an occurrence of `needle` found at `position`.
void CutThrough(std::string_view& text, std::size_t position, std::size_t needleLength) {
  std::size_t count = position - 1 + needleLength;
  text.remove_prefix(count < text.size() ? count : text.size());
}

std::string_view Head(std::string_view text, std::size_t position) {
  return text.substr(0, position - 1);
}

std::string_view Suffix(std::string_view rest, std::string_view delimiter, std::string_view marker,
                        bool numbering) {
  std::size_t p = Find(delimiter, rest);
  std::size_t q = numbering ? Find(marker, rest) : 0;
  // Whichever comes first, a second delimiter or a marker, ends the suffix.
  if (p == 0 && q == 0) return rest;
  if (p == 0) return Head(rest, q);
  if (q == 0) return Head(rest, p);
  return Head(rest, q < p ? q : p);
}

}  // namespace

TemplateParts ParseTemplate(std::string_view templ, std::string_view delimiter,
                            std::string_view marker, bool numbering) {
  std::string_view rest = templ;
  if (numbering) {
    std::size_t p = Find(delimiter, rest);
    std::size_t q = Find(marker, rest);
    while (q != 0 && q < p) {
      const std::size_t removed = q - 1 + marker.size();
      CutThrough(rest, q, marker.size());
      // The first delimiter stays where it was unless the cut took part of it; searching again
      // from the start each time would be quadratic in a template of many markers.
      p = p > removed ? p - removed : Find(delimiter, rest);
      q = Find(marker, rest);
    }
  }
  TemplateParts parts;
  std::size_t p = Find(delimiter, rest);
  // Without a delimiter there is no prefix, and the whole template is the suffix: nothing is cut
  // off, whatever the delimiter's length.
  if (p != 0) {
    parts.prefix = Head(rest, p);
    CutThrough(rest, p, delimiter.size());
  }
  parts.suffix = Suffix(rest, delimiter, marker, numbering);
  return parts;
}

std::string_view TrimLine(std::string_view line, const TemplateParts& parts) {
  if (std::size_t p = Find(parts.prefix, line); p != 0) CutThrough(line, p, parts.prefix.size());
  if (std::size_t q = Find(parts.suffix, line); q != 0) line = Head(line, q);
  return line;
}

}  // namespace extraction
