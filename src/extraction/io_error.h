// The one exception type of input and output failures. It carries the numeric code the error report
// knows, and its message is the report's text for that code ("Disk full", "I/O error 27", ...).
// Header-only so that the platform layer, which raises it, needs no link to the engine.
#pragma once

#include <stdexcept>
#include <string>

namespace extraction {

inline std::string IoErrorMessage(int code) {
  switch (code) {
    case 2:
      return "File not found";
    case 3:
      return "Invalid filename";
    case 4:
      return "Too many open files";
    case 5:
      return "File access denied";
    case 100:
      return "Read beyond end of file";
    case 101:
      return "Disk full";
    case 106:
      return "Invalid numeric input";
    default:
      return "I/O error " + std::to_string(code);
  }
}

class IoError : public std::runtime_error {
 public:
  // The message the error report shows for `code`.
  explicit IoError(int code) : IoError(code, IoErrorMessage(code)) {}
  // For a platform error number that has no code of its own: it is reported as "I/O error N" even
  // where N happens to equal one of the known codes.
  IoError(int code, const std::string& message) : std::runtime_error(message), code_(code) {}

  int code() const { return code_; }

 private:
  int code_;
};

}  // namespace extraction
