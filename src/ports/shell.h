// The run's port to the desktop shell, which shows a file in whatever program the user has chosen
// for it. Asking is all the run does: the shell's answer is never examined.
#pragma once

#include <string>

namespace ports {

class Shell {
 public:
  virtual ~Shell() = default;
  virtual void Open(const std::string& path) = 0;
};

}  // namespace ports
