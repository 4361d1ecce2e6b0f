// One run of the tool: every input cut in turn, with the window's search's own input setup and
// result-file transaction, into standard output or the result file. Failures are reported on
// standard error, one line each, "votamberlit-cut: PATH: MESSAGE", with the texts of the window's
// error report. Without -o, a failed input is reported and the next one cut, as cat does; with
// -o, the first failure ends the run and leaves the file as it was.
#pragma once

#include <chrono>

#include "cli/cut_options.h"

namespace cli {

// The exit statuses.
inline constexpr int kSucceeded = 0;
inline constexpr int kFailed = 1;
inline constexpr int kWrongCommandLine = 2;
// With --range: the input's end mark was met, and what was written is complete and right; a driver
// drops the parts after this one.
inline constexpr int kEndMarkMet = 3;
// What a shell shows for a program that SIGPIPE ended: a closed output ends the run with it.
inline constexpr int kOutputClosed = 141;

int RunCut(const CommandLineOptions& options, std::chrono::steady_clock::time_point programStart);

// The whole program after its arguments have been read: help, version, usage errors, the run.
int RunCommand(const std::vector<platform::Argument>& arguments,
               std::chrono::steady_clock::time_point programStart);

}  // namespace cli
