// The search run: read every line of the input file, cut it by the extraction template, and write
// the cut lines to the result file, replacing or appending to it, then optionally ask the shell to
// show it. Progress and the plain "no input" outcome go to the status line; every other failure is
// an IoError (or std::bad_alloc) thrown to the caller, with the status line left as the failing
// step found it.
#pragma once

#include <string>

#include "extraction/extraction_rule.h"
#include "extraction/io_error.h"
#include "extraction/run_progress.h"
#include "extraction/shell.h"
#include "extraction/status_line.h"

namespace extraction {

struct SearchSettings {
  std::string inputPath;
  std::string resultPath;
  std::string extractionTemplate{kDefaultDelimiter};
  std::string delimiter{kDefaultDelimiter};
  std::string marker{kDefaultMarker};
  bool numbering = false;
  bool rewrite = false;
  bool showResult = false;
};

// Messages 1 to 4 of the run, with the texts it shows until the interface texts replace them.
struct StatusMessages {
  std::string found = "Found: ";
  std::string savedIn = "Save in: ";
  std::string finished = "Search is finished";
  std::string noneFound = "0 string found";
};

void RunSearch(const SearchSettings& settings, const StatusMessages& messages,
               ports::StatusLine& statusLine, ports::Shell& shell);

// The same run, reporting to `progress` as it goes. While it reads, the status line shows message
// 1 followed by the line being read. A stopped run leaves every file as it found it, does not show
// the result, and leaves the status line empty.
ports::RunOutcome RunSearch(const SearchSettings& settings, const StatusMessages& messages,
                            ports::StatusLine& statusLine, ports::Shell& shell,
                            ports::RunProgress& progress);

}  // namespace extraction
