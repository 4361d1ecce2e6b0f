// The one exception type of input and output failures. It carries the numeric code the error report
// knows, and its message is the report's text for that code ("Disk full", "I/O error 27", ...);
// a failure that a system call reported carries the system's own words for it too, which the
// command-line tool shows as other command-line tools do.
// Header-only and below every library, so that the platform layer, which raises it, and the engine,
// which raises and passes it on, share it without either including the other.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>

namespace ports {

// The codes the error report has a text of its own for.
inline constexpr int kFileNotFound = 2;
inline constexpr int kInvalidFilename = 3;
inline constexpr int kTooManyOpenFiles = 4;
inline constexpr int kFileAccessDenied = 5;
inline constexpr int kReadBeyondEndOfFile = 100;
inline constexpr int kDiskFull = 101;
inline constexpr int kInvalidNumericInput = 106;

inline std::string IoErrorMessage(int code) {
  switch (code) {
    case kFileNotFound:
      return "File not found";
    case kInvalidFilename:
      return "Invalid filename";
    case kTooManyOpenFiles:
      return "Too many open files";
    case kFileAccessDenied:
      return "File access denied";
    case kReadBeyondEndOfFile:
      return "Read beyond end of file";
    case kDiskFull:
      return "Disk full";
    case kInvalidNumericInput:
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

  // What the system says of the failure ("No such file or directory"), or empty for one the
  // program found itself (an input that shrank while it was read).
  const std::string& systemMessage() const { return systemMessage_; }
  IoError& SaidBySystem(std::string message) {
    systemMessage_ = std::move(message);
    return *this;
  }

 private:
  int code_;
  std::string systemMessage_;
};

}  // namespace ports
