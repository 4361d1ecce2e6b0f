/*
 * Splits a name into runs of control and other bytes, each quoted its own way, and separately
 * picks an error's wording.
 */
#include "cli/failure_report.h"

#include <algorithm>
#include <cstdio>

namespace cli {

namespace {

bool IsControl(char byte) {
  // Where char is signed, a UTF-8 byte such as 0xC3 would be negative and pass for a control
  // character.
  const auto code = static_cast<unsigned char>(byte);
  return code < 0x20 || code == 0x7f;
}

void AppendEscaped(std::string& shown, char byte) {
  switch (byte) {
    case '\n':
      shown += "\\n";
      return;
    case '\t':
      shown += "\\t";
      return;
    case '\r':
      shown += "\\r";
      return;
    default: {
      char octal[8];
      // The escape byte 0x1b becomes \033: four characters and the terminating null, within the
      // eight.
      std::snprintf(octal, sizeof octal, "\\%03o", static_cast<unsigned char>(byte));
      shown += octal;
    }
  }
}

}  // namespace

std::string ShownName(std::string_view name) {
  if (std::none_of(name.begin(), name.end(), IsControl)) return std::string(name);
  // Runs of plain bytes in single quotes, runs of control bytes in $'...', side by side.
  std::string shown;
  std::size_t at = 0;
  while (at < name.size()) {
    const bool control = IsControl(name[at]);
    std::size_t end = at;
    while (end < name.size() && IsControl(name[end]) == control) ++end;
    shown += control ? "$'" : "'";
    for (std::size_t i = at; i < end; ++i) {
      if (control) {
        AppendEscaped(shown, name[i]);
      } else if (name[i] == '\'') {
        // Single quotes cannot hold one, so it closes them, adds an escaped quote and reopens:
        // it's gives 'it'\''s'.
        shown += "'\\''";
      } else {
        shown += name[i];
      }
    }
    shown += '\'';
    at = end;
  }
  return shown;
}

std::string FailureText(const ports::IoError& error) {
  return error.systemMessage().empty() ? error.what() : error.systemMessage();
}

}  // namespace cli
