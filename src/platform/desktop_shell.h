// The desktop's shell: "open" hands a file to the desktop's chosen program (xdg-open on Linux, the
// shell's "open" verb on Windows), always by its absolute path, so that a file named like an
// address ("mailto:x", "https://a.b") opens as the file it is. A program is started directly on
// Linux when it is one (anything else goes to the opener), and through the shell's "open" on
// Windows, owned by the window. Nothing waits for the child or looks at what it answers; on Linux
// the child gets an argument vector, never a shell string, and is reaped so that no zombie is left.
#pragma once

#include <cstdint>
#include <string>

#include "ports/shell.h"

namespace platform {

class DesktopShell final : public ports::Shell {
 public:
  // The native handle of the window the shell acts for, where the desktop lets that window own
  // what the shell shows (Windows); 0, the default, for none.
  void SetOwner(std::uintptr_t owner) { owner_ = owner; }
  void Open(const std::string& path) override;
  void StartProgram(const std::string& path) override;

 private:
  std::uintptr_t owner_ = 0;
};

// True when `path` is a file (not a folder) that this user may execute.
bool IsExecutableFile(const std::string& path);

// Starts the program at `path` with no arguments, in the current directory, owned by no window.
void StartProgram(const std::string& path);

}  // namespace platform
