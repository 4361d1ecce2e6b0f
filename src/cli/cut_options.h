// The command line of votamberlit-cut, read the way GNU tools read theirs: short options that may
// be bundled (-nq) and take their value attached or as the next argument, long options that may
// be shortened while unambiguous and take theirs after '=' or as the next argument, options and
// operands in any order, and "--" ending the options. A wrong command line is a UsageError.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "extraction/extraction_rule.h"
#include "extraction/line_range.h"
#include "platform/command_line.h"
#include "ports/result_mode.h"

namespace cli {

enum class LineEnds { kCrLf, kLf };

enum class ProgressDisplay {
  kWhenWatched,  // on a terminal that is not also showing the cut lines
  kAlways,
  kNever,
};

// What the command line asks the tool to cut, how, and where to.
struct CommandLineOptions {
  std::string extractionTemplate;
  std::string delimiter{extraction::kDefaultDelimiter};
  std::string marker{extraction::kDefaultMarker};
  bool numbering = false;
  std::optional<std::string> outputPath;  // standard output when empty
  ports::ResultMode resultMode = ports::ResultMode::kRewrite;
  // As --lf or --crlf say; otherwise the system's for standard output, CR LF for a file.
  LineEnds lineEnds = LineEnds::kCrLf;
  ProgressDisplay progress = ProgressDisplay::kWhenWatched;
  std::vector<std::string> inputs;  // "-" is the standard input; none given means it alone
  // Only the lines of the one input file that start in these bytes, for a part of a split job.
  std::optional<extraction::ByteRange> range;
};

// kPlanRanges: print `plannedRanges` ranges that tile the file `planned`, one a line.
enum class Request { kCut, kHelp, kVersion, kPlanRanges };

struct Command {
  Request request = Request::kCut;
  CommandLineOptions options;
  unsigned plannedRanges = 0;
  std::string planned;
};

class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

Command ParseCommandLine(const std::vector<platform::Argument>& arguments);

// Texts the tool prints, each ending in a line end.
extern const char kUsageLine[];
std::string HelpText();
extern const char kVersionText[];

}  // namespace cli
