// The command line as the tool reads it. Each argument comes in two forms, which differ on
// Windows (a path in UTF-8, a template in the system's code page): the rows give them different
// bytes, so that a value taken from the wrong form shows.
#include "cli/cut_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/standard_output.h"

namespace cli {
namespace {

// An argument whose text form is its path form with every '~' made '^'.
platform::Argument Arg(const std::string& path) {
  // In the expected values '^' thus marks a value read from the text form and '~' one read from
  // the path form. An argument without '~' is the same in both and cannot show which was used.
  std::string text = path;
  for (char& c : text) {
    if (c == '~') c = '^';
  }
  return {path, text};
}

// The list leaves out the program's name: Args({"T"}) is a command line with the single operand T.
std::vector<platform::Argument> Args(std::initializer_list<const char*> list) {
  std::vector<platform::Argument> arguments;
  for (const char* item : list) arguments.push_back(Arg(item));
  return arguments;
}

// Template, delimiter and marker are expected in the text form, output path and inputs in the path
// form. Rows that leave an option out check its default, such as "-" as the sole input.
TEST(ParseCommandLineTest, TakesEachValueInTheFormItIsUsedIn) {
  struct Case {
    const char* name;
    std::vector<platform::Argument> arguments;
    std::string extractionTemplate, delimiter, marker, output;
    std::vector<std::string> inputs;
  };
  // In "-nqd~" n and q take no value, so d takes the rest, "~", which is "^" in the text form.
  // "--del" and "--out" pass as beginnings of the long names. After "--" even "-n~" is an operand,
  // here the template, and "-o" an input.
  const Case cases[] = {
      {"operands",
       Args({"a~/*\\b", "in~1.txt", "-", "in~2"}),
       "a^/*\\b",
       "/*\\",
       "%n",
       "",
       {"in~1.txt", "-", "in~2"}},
      {"no input is the standard input", Args({"~"}), "^", "/*\\", "%n", "", {"-"}},
      {"values attached and apart",
       Args({"-d~", "-m", "#~", "-o~out", "T", "x~"}),
       "T",
       "^",
       "#^",
       "~out",
       {"x~"}},
      {"long values after = and apart",
       Args({"--delimiter=~|", "--marker", "~", "--output=o~", "T"}),
       "T",
       "^|",
       "^",
       "o~",
       {"-"}},
      {"a value in a bundle", Args({"-nqd~", "T"}), "T", "^", "%n", "", {"-"}},
      {"shortened long options",
       Args({"--del=~", "--out", "o~", "T"}),
       "T",
       "^",
       "%n",
       "o~",
       {"-"}},
      {"-- ends the options", Args({"--", "-n~", "-o"}), "-n^", "/*\\", "%n", "", {"-o"}},
      {"an empty template", Args({"", "f"}), "", "/*\\", "%n", "", {"f"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Command command = ParseCommandLine(c.arguments);
    // A wrong request ends the whole test, later rows included; the checks after it only mark the
    // row as failed and go on.
    ASSERT_EQ(command.request, Request::kCut);
    EXPECT_EQ(command.options.extractionTemplate, c.extractionTemplate);
    EXPECT_EQ(command.options.delimiter, c.delimiter);
    EXPECT_EQ(command.options.marker, c.marker);
    // An absent path and an empty one compare alike here, so "" in a row also covers a command
    // without an output option.
    EXPECT_EQ(command.options.outputPath.value_or(""), c.output);
    EXPECT_EQ(command.options.inputs, c.inputs);
  }
}

TEST(ParseCommandLineTest, Switches) {
  const Command command = ParseCommandLine(Args({"-n", "--lf", "-a", "-o", "f", "T", "-q"}));
  EXPECT_TRUE(command.options.numbering);
  EXPECT_EQ(command.options.lineEnds, LineEnds::kLf);
  EXPECT_EQ(command.options.resultMode, ports::ResultMode::kAppend);
  EXPECT_EQ(command.options.progress, ProgressDisplay::kNever);
  EXPECT_EQ(ParseCommandLine(Args({"T"})).options.progress, ProgressDisplay::kWhenWatched);
  EXPECT_EQ(ParseCommandLine(Args({"-q", "--progress", "T"})).options.progress,
            ProgressDisplay::kAlways);
}

TEST(ParseCommandLineTest, LineEndsFollowWhereTheLinesGo) {
  struct Case {
    const char* name;
    std::vector<platform::Argument> arguments;
    bool toFile;
    std::optional<LineEnds> lineEnds;  // nothing: the system's own
  };
  const Case cases[] = {
      {"standard output: the system's", Args({"T"}), false, std::nullopt},
      {"-o: CR LF, as the window's result file", Args({"-o", "f", "T"}), true, LineEnds::kCrLf},
      {"-o with --lf", Args({"--lf", "-o", "f", "T"}), true, LineEnds::kLf},
      {"--crlf on standard output", Args({"--crlf", "T"}), false, LineEnds::kCrLf},
      {"--lf on standard output", Args({"T", "--lf"}), false, LineEnds::kLf},
      {"-o - is standard output", Args({"-o", "-", "T"}), false, std::nullopt},
      {"--output=- too, with -a", Args({"-a", "--output=-", "T"}), false, std::nullopt},
      {"-o ./- is a file named -", Args({"-o", "./-", "T"}), true, LineEnds::kCrLf},
  };
  const LineEnds system = platform::SystemEndsLinesInCrLf() ? LineEnds::kCrLf : LineEnds::kLf;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CommandLineOptions options = ParseCommandLine(c.arguments).options;
    EXPECT_EQ(options.outputPath.has_value(), c.toFile);
    EXPECT_EQ(options.lineEnds, c.lineEnds.value_or(system));
  }
}

TEST(ParseCommandLineTest, HelpAndVersionNeedNoTemplate) {
  EXPECT_EQ(ParseCommandLine(Args({"-h"})).request, Request::kHelp);
  // The request read first wins over the one after it.
  EXPECT_EQ(ParseCommandLine(Args({"--vers", "-h"})).request, Request::kVersion);
  EXPECT_EQ(ParseCommandLine(Args({"T", "-h", "-x"})).request, Request::kHelp)
      << "an unknown option after help is not reached";
  // Reading stops at h even within a bundle, so x does not raise the error that "-nx" gives in
  // UsageErrors.
  EXPECT_EQ(ParseCommandLine(Args({"-qhx"})).request, Request::kHelp);
}

TEST(ParseCommandLineTest, RangesOfOneFile) {
  struct Case {
    const char* name;
    std::vector<platform::Argument> arguments;
    unsigned long long start;
    unsigned long long end;
  };
  const Case cases[] = {
      {"both ends", Args({"--range=10-20", "T", "f"}), 10, 20},
      {"no END: to the end of the file", Args({"T", "f", "--range", "7-"}), 7, ~0ULL},
      {"empty", Args({"--range=5-5", "T", "f"}), 5, 5},
      {"the largest offset", Args({"--range=0-18446744073709551615", "T", "f"}), 0, ~0ULL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Command command = ParseCommandLine(c.arguments);
    ASSERT_TRUE(command.options.range);
    EXPECT_EQ(command.options.range->start, c.start);
    EXPECT_EQ(command.options.range->end, c.end);
  }
  const Command plan = ParseCommandLine(Args({"--ranges", "8", "big~"}));
  EXPECT_EQ(plan.request, Request::kPlanRanges);
  EXPECT_EQ(plan.plannedRanges, 8u);
  EXPECT_EQ(plan.planned, "big~");
}

TEST(ParseCommandLineTest, UsageErrors) {
  struct Case {
    const char* name;
    std::vector<platform::Argument> arguments;
    const char* message;
  };
  const Case cases[] = {
      {"nothing", Args({}), "missing TEMPLATE"},
      {"only options", Args({"-n", "--lf"}), "missing TEMPLATE"},
      {"unknown short", Args({"-nx", "T"}), "invalid option -- 'x'"},
      {"unknown long", Args({"--nope", "T"}), "unrecognized option '--nope'"},
      {"missing short value", Args({"T", "-m"}), "option requires an argument -- 'm'"},
      {"missing long value", Args({"T", "--output"}), "option '--output' requires an argument"},
      {"value to a switch", Args({"--quiet=1", "T"}), "option '--quiet' doesn't allow an argument"},
      {"append alone", Args({"-a", "T"}), "option '--append' needs '--output'"},
      {"a range with a sign", Args({"--range=-1-5", "T", "f"}), "invalid range '-1-5'"},
      {"a range past 2^64", Args({"--range=0-18446744073709551616", "T", "f"}),
       "invalid range '0-18446744073709551616'"},
      {"a range with a space", Args({"--range=1 -5", "T", "f"}), "invalid range '1 -5'"},
      {"ranges with no file", Args({"--ranges=4"}), "'--ranges' takes one FILE"},
      {"ranges with two files", Args({"--ranges=4", "a", "b"}), "'--ranges' takes one FILE"},
      {"ranges too many", Args({"--ranges=1000001", "f"}),
       "the number of ranges must be from 1 to 1000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      ParseCommandLine(c.arguments);
      ADD_FAILURE() << "no usage error";
    } catch (const UsageError& error) {
      EXPECT_STREQ(error.what(), c.message);
    }
  }
}

}  // namespace
}  // namespace cli
