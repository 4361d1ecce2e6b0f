#include "extraction/extraction_rule.h"

#include <cstddef>
#include <cstring>

namespace extraction {

namespace {

// Positions count from 1 and 0 means "not found", so that the steps of the rule read as they are
// usually stated. An empty needle is never found.
std::size_t Find(std::string_view needle, std::string_view text) {
  if (needle.empty() || needle.size() > text.size()) return 0;
  // Runs once or twice for every line of a file: memchr finds candidates for the first byte, and
  // the rest, usually a few bytes, is compared in place rather than through a call.
  const char* start = text.data();
  const char* lastCandidate = start + (text.size() - needle.size());
  for (const char* at = start; at <= lastCandidate; ++at) {
    at = static_cast<const char*>(
        std::memchr(at, needle.front(), static_cast<std::size_t>(lastCandidate - at) + 1));
    if (at == nullptr) return 0;
    std::size_t matched = 1;
    while (matched < needle.size() && at[matched] == needle[matched]) ++matched;
    if (matched == needle.size()) return static_cast<std::size_t>(at - start) + 1;
  }
  return 0;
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
      CutThrough(rest, q, marker.size());
      p = Find(delimiter, rest);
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
