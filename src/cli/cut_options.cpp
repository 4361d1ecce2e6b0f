/*
 * Turns the command line into a Command that says what to do: cut, print the help or the version,
 * or plan ranges. ParseCommandLine walks the arguments once, looks option names up in one table
 * and hands each option found to Apply, which stores its value in the Command. What depends on
 * several options together, such as the default line end, waits until the walk is over, because
 * options may come in any order and between operands. A wrong command line leaves as a UsageError
 * holding the text to tell the user.
 */
#include "cli/cut_options.h"

#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/standard_output.h"

namespace cli {

const char kUsageLine[] = "Usage: votamberlit-cut [OPTION]... TEMPLATE [INPUT]...\n";

// Put together at run time because two things in it vary by system: the quote put around the
// example's arguments, and the line end named as the default.
std::string HelpText() {
  const std::string q(1, platform::ShellQuote());
  const char* systemLineEnd = platform::SystemEndsLinesInCrLf() ? "CR LF" : "LF";
  return std::string(
             "Usage: votamberlit-cut [OPTION]... TEMPLATE [INPUT]...\n"
             "  or:  votamberlit-cut --ranges=N FILE\n"
             "Cut every line of each INPUT down to the part between the prefix and the suffix\n"
             "of TEMPLATE, as VoTamberlit's Search does, and write the cut lines to standard\n"
             "output, each ending in ") +
         systemLineEnd +
         ". With no INPUT, or when INPUT is -, read standard input.\n"
         "Several inputs are cut one after the other; a byte 26 ends its input.\n"
         "\n"
         "TEMPLATE is the prefix, the delimiter, and the suffix: the line is cut after the\n"
         "first prefix and before the next suffix. An empty prefix or suffix leaves that\n"
         "end of the line alone; a line without the prefix comes out whole. A TEMPLATE\n"
         "without the delimiter is read as a suffix alone, with a warning.\n"
         "\n"
         "  -d, --delimiter=TEXT  what stands in TEMPLATE for the part kept (default: /*\\)\n"
         "  -n, --numbering       as the window's \"Number lines as:\" switch: number\n"
         "                          markers before the first delimiter are stripped, and\n"
         "                          a marker ends the suffix\n"
         "  -m, --marker=TEXT     the number marker (default: %n)\n"
         "  -o, --output=FILE     write FILE instead of standard output, replacing it\n"
         "                          only when every input was cut; FILE may be an input;\n"
         "                          its lines end in CR LF, as the window's result file's\n"
         "                          do; FILE - is standard output (./- a file named -)\n"
         "  -a, --append          with -o, add to the end of FILE (undone on failure)\n"
         "      --lf              end the cut lines in LF alone\n"
         "      --crlf            end the cut lines in CR LF\n"
         "      --progress        show a progress bar on standard error from the start,\n"
         "                          even when it is not a terminal, and a last line of\n"
         "                          the bytes read, the time and the rate\n"
         "  -q, --quiet           show no progress bar\n"
         "      --range=START-END cut only the lines of the one INPUT file that start at\n"
         "                          byte START up to (not including) byte END, each read\n"
         "                          to its end; no END: to the end of the file\n"
         "      --ranges=N        print N ranges of about equal size that tile FILE, one\n"
         "                          START-END a line, for --range\n"
         "  -h, --help            show this help and exit\n"
         "  -V, --version         show the version and exit\n"
         "\n"
         "A progress bar is shown on standard error when it is a terminal that does not\n"
         "also show the cut lines, once a run has lasted a second, and erased at the end.\n"
         "\n"
         "Example:\n"
         "  votamberlit-cut " +
         q + "C:\\data\\/*\\.txt" + q +
         " list.txt > names.txt\n"
         "turns the line " +
         q + "C:\\data\\notes.txt" + q + " into " + q + "notes" + q +
         ".\n"
         "\n"
         "Ranges that tile a file, each cut by --range, give joined in order the bytes of\n"
         "one run, up to the part that meets a byte 26: that part ends there with status\n"
         "3, and the parts after it are to be dropped.\n"
         "\n"
         "Exit status: 0 when every input was cut (also when no line matched), 1 when an\n"
         "input or the output failed, 2 for a wrong command line, 3 with --range when\n"
         "the input's end mark was met (what was written is complete and right).\n";
}

const char kVersionText[] = "votamberlit-cut 1.167B\n";

namespace {

// More ranges than any cluster has tasks to give them to.
constexpr unsigned long long kMostPlannedRanges = 1'000'000;

// Each value has a row in kKnownOptions and a case in Apply; a new option needs all three.
enum class Option {
  kDelimiter,
  kNumbering,
  kMarker,
  kOutput,
  kAppend,
  kLf,
  kCrLf,
  kProgress,
  kQuiet,
  kHelp,
  kVersion,
  kRange,
  kRanges
};

// An option the tool knows, by its names, and whether a value follows it.
struct KnownOption {
  char shortName;  // 0: long only
  const char* longName;
  // When true, the value may follow "=", stand in the same argument after the letter, or be the
  // next argument. When false, "=" after the long name is refused, and further letters after the
  // short one are read as options.
  bool takesValue;
  Option option;
};

// The order of rows does not change which option a name finds. A new long name can still make an
// abbreviation ambiguous that was accepted before: "--p" means "--progress" only while no other
// name starts with p.
constexpr KnownOption kKnownOptions[] = {
    {'d', "delimiter", true, Option::kDelimiter},
    {'n', "numbering", false, Option::kNumbering},
    {'m', "marker", true, Option::kMarker},
    {'o', "output", true, Option::kOutput},
    {'a', "append", false, Option::kAppend},
    {0, "lf", false, Option::kLf},
    {0, "crlf", false, Option::kCrLf},
    {0, "progress", false, Option::kProgress},
    {'q', "quiet", false, Option::kQuiet},
    {'h', "help", false, Option::kHelp},
    {'V', "version", false, Option::kVersion},
    {0, "range", true, Option::kRange},
    {0, "ranges", true, Option::kRanges},
};

// A byte offset or a count: decimal digits only, within the type's range.
unsigned long long Number(std::string_view digits, const std::string& what) {
  unsigned long long number = 0;
  // from_chars skips no spaces and takes no plus sign, and it reports a value too large for the
  // type as an error instead of wrapping. It also stops quietly at the first other character, so
  // "12k" gives 12 with `end` at the k; comparing `end` with the end of the digits is what refuses
  // it.
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) {
    throw UsageError("invalid " + what);
  }
  return number;
}

// Reads START-END or START-. "100-200" gives 100 and 200; "-200" is refused, since START is then
// empty; "5-5" is accepted as a range in which no line can start.
extraction::ByteRange RangeOf(std::string_view value) {
  const std::string what = "range '" + std::string(value) + "'";
  const std::size_t dash = value.find('-');
  if (dash == std::string_view::npos) throw UsageError("invalid " + what);
  extraction::ByteRange range;
  range.start = Number(value.substr(0, dash), what);
  // Only the first dash divides the value. In "1-2-3" the end is "2-3", which Number refuses at
  // its dash.
  const std::string_view end = value.substr(dash + 1);
  // A missing END becomes the largest offset the type holds, so that code using the range needs no
  // separate case for an open end.
  range.end = end.empty() ? ~0ULL : Number(end, what);
  if (range.end < range.start) throw UsageError("invalid " + what + ": END is before START");
  return range;
}

// Accepts a full name or any beginning of one that fits a single option: "--del" finds
// "delimiter", while "--rang" fits both "range" and "ranges" and is refused as ambiguous.
const KnownOption& LongOption(std::string_view name) {
  const KnownOption* found = nullptr;
  int matches = 0;
  for (const KnownOption& spec : kKnownOptions) {
    const std::string_view full = spec.longName;
    // A full name wins at once, without counting matches. Otherwise "range" could never be given,
    // being also the beginning of "ranges".
    if (full == name) return spec;
    if (full.starts_with(name)) {
      found = &spec;
      ++matches;
    }
  }
  if (matches == 1) return *found;
  if (matches == 0) throw UsageError("unrecognized option '--" + std::string(name) + "'");
  throw UsageError("option '--" + std::string(name) + "' is ambiguous");
}

const KnownOption& ShortOption(char name) {
  for (const KnownOption& spec : kKnownOptions) {
    // Long-only rows hold 0 as their letter, so they are passed over and can't be found by a zero
    // character.
    if (spec.shortName != 0 && spec.shortName == name) return spec;
  }
  throw UsageError(std::string("invalid option -- '") + name + "'");
}

// An option's value: `path` for a file name, `text` for bytes matched against lines.
struct Value {
  std::string path;
  std::string text;
};

// `lineEnds`: as an option forced them, the last one given counting.
void Apply(const KnownOption& spec, const Value& value, Command& command,
           std::optional<LineEnds>& lineEnds) {
  // Later options overwrite earlier ones that set the same field, so of "--progress -q" the quiet
  // one counts. Only the value itself is checked here; whether options fit together is not yet
  // known, as "-a" may come before its "-o".
  CommandLineOptions& options = command.options;
  switch (spec.option) {
    case Option::kDelimiter:
      options.delimiter = value.text;
      break;
    case Option::kNumbering:
      options.numbering = true;
      break;
    case Option::kMarker:
      options.marker = value.text;
      break;
    case Option::kOutput:
      options.outputPath = value.path;
      break;
    case Option::kAppend:
      options.resultMode = ports::ResultMode::kAppend;
      break;
    case Option::kLf:
      // Kept apart from `options`, because an empty optional at the end of the walk means that
      // neither option was given and the default is to be chosen.
      lineEnds = LineEnds::kLf;
      break;
    case Option::kCrLf:
      lineEnds = LineEnds::kCrLf;
      break;
    case Option::kProgress:
      options.progress = ProgressDisplay::kAlways;
      break;
    case Option::kQuiet:
      options.progress = ProgressDisplay::kNever;
      break;
    case Option::kHelp:
      command.request = Request::kHelp;
      break;
    case Option::kVersion:
      command.request = Request::kVersion;
      break;
    case Option::kRange:
      options.range = RangeOf(value.path);
      break;
    case Option::kRanges: {
      const unsigned long long count = Number(value.path, "number of ranges '" + value.path + "'");
      // Zero must be refused: in plannedRanges it means that "--ranges" was not given. The upper
      // bound also makes the narrowing to unsigned below lossless.
      if (count == 0 || count > kMostPlannedRanges) {
        throw UsageError("the number of ranges must be from 1 to " +
                         std::to_string(kMostPlannedRanges));
      }
      command.plannedRanges = static_cast<unsigned>(count);
      break;
    }
  }
}

}  // namespace

Command ParseCommandLine(const std::vector<platform::Argument>& arguments) {
  Command command;
  std::optional<LineEnds> lineEnds;
  // Points into `arguments`, which outlives the call and is not changed by it. The first operand
  // is the template and the rest are inputs, except with "--ranges", where the only one is the
  // file.
  std::vector<const platform::Argument*> operands;
  bool optionsEnded = false;
  // Help and version are given as soon as they are asked for, whatever follows, as GNU tools do.
  for (std::size_t i = 0; i < arguments.size() && command.request == Request::kCut; ++i) {
    const platform::Argument& argument = arguments[i];
    const std::string_view arg = argument.path;
    // Either form names the option, whose spelling is plain ASCII in both; only the value differs.
    auto nextValue = [&](const std::string& missing) {
      if (i + 1 == arguments.size()) throw UsageError(missing);
      // Moves the outer loop's index, so the value is not read again as an argument of its own. It
      // is taken whatever it looks like: "-o -n" names a file "-n".
      ++i;
      return Value{arguments[i].path, arguments[i].text};
    };
    // A lone "-" is an operand, not an option without letters. Options are still recognised after
    // operands until "--" is met.
    if (optionsEnded || arg == "-" || !arg.starts_with('-')) {
      operands.push_back(&argument);
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (arg.starts_with("--")) {
      const std::size_t equals = arg.find('=');
      // For "--marker=#", `equals` is 8 and the name is the 6 characters from position 2. Without
      // "=", `equals` is npos, and the huge count left after subtracting 2 is cut by substr to the
      // rest of the argument.
      const KnownOption& spec = LongOption(arg.substr(2, equals - 2));
      const std::string shown = std::string("'--") + spec.longName + "'";
      Value value;
      // "--output=" counts as a value that was given and is empty; the next argument is not taken
      // in its place. Only the first "=" divides, so "--marker=a=b" sets "a=b".
      if (equals != std::string_view::npos) {
        if (!spec.takesValue) throw UsageError("option " + shown + " doesn't allow an argument");
        value = {argument.path.substr(equals + 1),
                 argument.text.substr(argument.text.find('=') + 1)};
      } else if (spec.takesValue) {
        value = nextValue("option " + shown + " requires an argument");
      }
      Apply(spec, value, command, lineEnds);
    } else {
      // Letters may share one dash: "-nm#" turns numbering on and then takes "#" as the marker.
      // The walk ends at the first letter that needs a value, as the rest of the argument is that
      // value.
      for (std::size_t at = 1; at < arg.size() && command.request == Request::kCut; ++at) {
        const KnownOption& spec = ShortOption(arg[at]);
        if (!spec.takesValue) {
          Apply(spec, {}, command, lineEnds);
          continue;
        }
        Value value;
        if (at + 1 < arg.size()) {
          // Every byte before the value is an ASCII option letter, in both forms alike.
          value = {argument.path.substr(at + 1), argument.text.substr(at + 1)};
        } else {
          value = nextValue(std::string("option requires an argument -- '") + spec.shortName + "'");
        }
        Apply(spec, value, command, lineEnds);
        break;
      }
    }
  }
  // Returns before the checks on operands, so that asking for help works without a TEMPLATE.
  if (command.request != Request::kCut) return command;
  CommandLineOptions& options = command.options;
  if (command.plannedRanges != 0) {
    if (operands.size() != 1) throw UsageError("'--ranges' takes one FILE");
    command.request = Request::kPlanRanges;
    command.planned = operands.front()->path;
    return command;
  }
  if (operands.empty()) throw UsageError("missing TEMPLATE");
  // Tested before an output path of "-" is cleared below; the other way round, "-a -o -" would be
  // refused.
  if (options.resultMode == ports::ResultMode::kAppend && !options.outputPath) {
    throw UsageError("option '--append' needs '--output'");
  }
  // "-" is standard output, as it is standard input among the inputs; a file of that name is
  // reached as ./-. Appending to standard output is writing to it.
  if (options.outputPath == "-") options.outputPath.reset();
  // Standard output feeds the system's own tools (grep -x, sort -u), so its lines end as theirs
  // do; the file -o writes is the window's result file, whose lines end in CR LF.
  options.lineEnds = lineEnds.value_or(
      options.outputPath || platform::SystemEndsLinesInCrLf() ? LineEnds::kCrLf : LineEnds::kLf);
  // The template is matched against the bytes of lines, so its `text` form is taken; inputs are
  // files to open, so theirs is `path`.
  options.extractionTemplate = operands.front()->text;
  for (std::size_t i = 1; i < operands.size(); ++i) options.inputs.push_back(operands[i]->path);
  // Filled in before the range check, which thereby also refuses "--range" with no INPUT, since
  // standard input is not a file to read from an offset.
  if (options.inputs.empty()) options.inputs.push_back("-");
  // A range is of one file's bytes, read where it lies.
  if (options.range && (options.inputs.size() != 1 || options.inputs.front() == "-")) {
    throw UsageError("'--range' takes one INPUT file");
  }
  return command;
}

}  // namespace cli
