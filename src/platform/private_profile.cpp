#include "platform/private_profile.h"

#include <algorithm>
#include <cstddef>

namespace platform {

namespace {

// The platform reader's buffer, terminating zero included.
constexpr std::size_t kValueBufferSize = 2048;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Only ASCII letters fold: the profile is bytes in an unknown code page.
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) { return LowerAscii(x) == LowerAscii(y); });
}

// Takes the next line off the front of `rest`.
std::string_view TakeLine(std::string_view& rest) {
  const std::size_t end = rest.find_first_of("\r\n");
  const std::string_view line = rest.substr(0, end);
  if (end == std::string_view::npos) {
    rest = {};
    return line;
  }
  std::size_t next = end + 1;
  if (rest[end] == '\r' && next < rest.size() && rest[next] == '\n') ++next;
  rest.remove_prefix(next);
  return line;
}

std::string_view Unquote(std::string_view value) {
  const bool quoted = value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
                      value.back() == value.front();
  return quoted ? value.substr(1, value.size() - 2) : value;
}

}  // namespace

std::string ReadProfileString(std::string_view profile, std::string_view section,
                              std::string_view key, std::string_view defaultValue) {
  bool inSection = false;
  std::string_view rest = profile;
  while (!rest.empty()) {
    const std::string_view line = Trim(TakeLine(rest));
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[') {
      // A later section of the same name is never searched, so the first one's end is the end.
      if (inSection) break;
      const std::string_view name = line.substr(1);
      inSection = EqualIgnoringAsciiCase(Trim(name.substr(0, name.find(']'))), section);
      continue;
    }
    if (!inSection) continue;
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    if (!EqualIgnoringAsciiCase(Trim(line.substr(0, equals)), key)) continue;
    const std::string_view value = Unquote(Trim(line.substr(equals + 1)));
    return std::string(value.substr(0, kValueBufferSize - 1));
  }
  return std::string(defaultValue);
}

}  // namespace platform
