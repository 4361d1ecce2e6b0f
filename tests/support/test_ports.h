// Stand-ins for a run's caller: a status line that keeps nothing, for tests that look only at the
// files a run leaves, the one shell every test uses, and a progress port that answers from a
// script.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ports/run_progress.h"
#include "ports/shell.h"
#include "ports/status_line.h"
#include "support/files.h"

namespace support {

class SilentStatusLine : public ports::StatusLine {
 public:
  void SetText(std::string_view) override {}
};

// Records what it was asked to open or start, and what the file last opened held at that moment:
// a result shown before its commit would show the former content.
class RecordingShell final : public ports::Shell {
 public:
  void Open(const std::string& path) override {
    opened.push_back(path);
    contentWhenOpened = ReadFile(path);
  }
  void StartProgram(const std::string& path) override { started.push_back(path); }
  std::vector<std::string> opened;
  std::vector<std::string> started;
  std::string contentWhenOpened;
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
