// The extraction rule: a template split by a delimiter into the prefix and suffix that every line
// is cut between. Pure byte-string functions; matching is exact, byte for byte, with no locale and
// no code-page conversion, and neither function can fail.
#pragma once

#include <string>
#include <string_view>

namespace extraction {

// What a run cuts with unless told otherwise: the window's fields and the command line start from
// these. The template that is the delimiter alone keeps every line whole.
inline constexpr std::string_view kDefaultDelimiter = "/*\\";
inline constexpr std::string_view kDefaultMarker = "%n";

struct TemplateParts {
  std::string prefix;
  std::string suffix;
};

// Splits `templ` at its first and second `delimiter`. With `numbering` on, markers standing before
// the first delimiter are stripped and a marker also ends the suffix.
TemplateParts ParseTemplate(std::string_view templ, std::string_view delimiter,
                            std::string_view marker, bool numbering);

// What follows the first `parts.prefix` in `line`, up to the next `parts.suffix`; an empty or
// absent prefix or suffix leaves that end alone. The result is a view into `line`.
std::string_view TrimLine(std::string_view line, const TemplateParts& parts);

}  // namespace extraction
