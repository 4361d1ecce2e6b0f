// How one search run ended, seen from outside: the error it raised, the status text it left, and
// whether it asked the shell to show anything. The failure tests of every system compare these
// whole, so that a row states the code, the message and the status together.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

#include "extraction/search_run.h"
#include "ports/io_error.h"
#include "support/test_ports.h"

namespace support {

struct Outcome {
  bool threw = false;
  int code = 0;
  std::string message;
  std::string status;
  int shellOpens = 0;
  friend bool operator==(const Outcome&, const Outcome&) = default;
};

inline void PrintTo(const Outcome& outcome, std::ostream* os) {
  if (outcome.threw) {
    *os << "IoError " << outcome.code << " \"" << outcome.message << "\"";
  } else {
    *os << "no error";
  }
  *os << ", status \"" << outcome.status << "\", " << outcome.shellOpens << " shell opens";
}

// A run that failed with `code` and `message`, leaving `status`, and never got as far as showing.
inline Outcome Failure(int code, const std::string& message, const std::string& status) {
  return {true, code, message, status, 0};
}

// Keeps the last status text, and calls `onText` with every text as it is set: a hook for changing
// files between the run's steps, exactly where the run has got to.
class LastTextStatusLine : public ports::StatusLine {
 public:
  explicit LastTextStatusLine(std::function<void(const std::string&)> onText = {})
      : onText_(std::move(onText)) {}
  void SetText(std::string_view text) override {
    text_.assign(text);
    if (onText_) onText_(text_);
  }
  const std::string& text() const { return text_; }

 private:
  std::function<void(const std::string&)> onText_;
  std::string text_;
};

// Runs one search with the default messages and tells how it ended; `onText` sees every status
// text as it is set.
inline Outcome RunCatching(const extraction::SearchSettings& settings,
                           const std::function<void(const std::string&)>& onText = {}) {
  LastTextStatusLine status(onText);
  RecordingShell shell;
  Outcome outcome;
  try {
    extraction::RunSearch(settings, extraction::StatusMessages{}, status, shell);
  } catch (const ports::IoError& error) {
    outcome.threw = true;
    outcome.code = error.code();
    outcome.message = error.what();
  }
  outcome.status = status.text();
  outcome.shellOpens = static_cast<int>(shell.opened.size());
  return outcome;
}

}  // namespace support
