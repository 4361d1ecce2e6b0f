// The port to the desktop shell, which shows a file in whatever program the user has chosen for it
// and starts a program kept beside ours. Asking is all the callers do: the shell's answer is never
// examined, and neither call waits for what it started.
#pragma once

#include <string>

namespace ports {

class Shell {
 public:
  virtual ~Shell() = default;
  virtual void Open(const std::string& path) = 0;
  // Starts the program in the file at `path`, with no arguments, in the current directory. A
  // shell that knows no other way asks to open it, as Windows' shell starts a program it opens.
  virtual void StartProgram(const std::string& path) { Open(path); }
};

}  // namespace ports
