// A status line and a shell that take what a run gives them and keep nothing, for tests that look
// only at the files a run leaves.
#pragma once

#include <string>
#include <string_view>

#include "extraction/shell.h"
#include "extraction/status_line.h"

namespace support {

class SilentStatusLine : public extraction::StatusLine {
 public:
  void SetText(std::string_view) override {}
};

class SilentShell : public extraction::Shell {
 public:
  void Open(const std::string&) override {}
};

}  // namespace support
