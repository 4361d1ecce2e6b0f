// The run's port to whatever shows its progress: one line of text that the run overwrites.
#pragma once

#include <string_view>

namespace ports {

class StatusLine {
 public:
  virtual ~StatusLine() = default;
  virtual void SetText(std::string_view text) = 0;
};

}  // namespace ports
