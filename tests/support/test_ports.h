// Stand-ins for a run's caller: a status line and a shell that keep nothing, for tests that look
// only at the files a run leaves, and a progress port that answers from a script.
#pragma once

#include <string>
#include <string_view>

#include "ports/run_progress.h"
#include "ports/shell.h"
#include "ports/status_line.h"

namespace support {

class SilentStatusLine : public ports::StatusLine {
 public:
  void SetText(std::string_view) override {}
};

class SilentShell : public ports::Shell {
 public:
  void Open(const std::string&) override {}
};

// Answers the run's progress calls from a script: go on `callsBeforeStop` times, then stop.
class ScriptedProgress : public ports::RunProgress {
 public:
  explicit ScriptedProgress(int callsBeforeStop) : callsBeforeStop_(callsBeforeStop) {}
  bool KeepGoing() override { return calls++ < callsBeforeStop_; }
  int calls = 0;

 private:
  int callsBeforeStop_;
};

}  // namespace support
