// A status line and a shell that do nothing, for the bench programs: the window would not repaint
// during a run anyway, and nothing is to be shown.
#pragma once

#include <string>
#include <string_view>

#include "extraction/search_run.h"

namespace bench {

class NullStatusLine final : public extraction::StatusLine {
 public:
  void SetText(std::string_view) override {}
};

class NullShell final : public extraction::Shell {
 public:
  void Open(const std::string&) override {}
};

}  // namespace bench
