#include "cli/cut_run.h"

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "cli/failure_report.h"
#include "cli/output_sink.h"
#include "cli/progress_meter.h"
#include "extraction/cut_job.h"
#include "extraction/cut_lines.h"
#include "extraction/extraction_rule.h"
#include "extraction/line_range.h"
#include "platform/command_line.h"
#include "platform/input_file.h"
#include "platform/standard_output.h"
#include "ports/io_error.h"

namespace cli {

namespace {

constexpr char kStandardInputName[] = "standard input";
constexpr char kStandardOutputName[] = "standard output";

// Only the exact string counts, so a file of that name can still be given as "./-".
bool IsStandardInput(const std::string& input) { return input == "-"; }

// RunCommand calls this from its handlers, where a second exception would leave the function
// instead of becoming an exit status.
void WriteError(const std::string& text) {
  try {
    platform::WriteStandard(platform::StandardStream::kError, text);
  } catch (...) {
    // Nowhere left to tell; the exit status still does.
  }
}

void ReportFailure(const std::string& where, const std::string& message) {
  // As coreutils tell of their output: it has no name of its own to show.
  if (where == kStandardOutputName) {
    WriteError("votamberlit-cut: write error: " + message + "\n");
  } else {
    WriteError("votamberlit-cut: " + ShownName(where) + ": " + message + "\n");
  }
}

// The rule reads a template without its delimiter as a suffix, as the window does, and then
// nearly every line comes out unchanged: a backslash missing from a path is easily overlooked.
void WarnOfMissingDelimiter(const CommandLineOptions& options) {
  if (!options.delimiter.empty() &&
      options.extractionTemplate.find(options.delimiter) != std::string::npos) {
    return;
  }
  WriteError("votamberlit-cut: warning: no delimiter '" + options.delimiter +
             "' in the template: it is read as a suffix, as the window reads it\n");
}

class StandardOutput final : public ByteOutput {
 public:
  void Write(std::string_view bytes) override {
    platform::WriteStandard(platform::StandardStream::kOutput, bytes);
  }
};

// The result's sink as an output that takes all it is given: the tool is never stopped, so it
// waits for a stalled reader however long.
class ResultOutput final : public ByteOutput {
 public:
  explicit ResultOutput(extraction::CutSink& result) : result_(result) {}
  void Write(std::string_view bytes) override {
    while (!bytes.empty()) bytes.remove_prefix(result_.WriteWithin(bytes, std::chrono::hours(1)));
  }

 private:
  extraction::CutSink& result_;
};

std::vector<extraction::JobInput> JobInputs(const std::vector<std::string>& inputs) {
  std::vector<extraction::JobInput> job;
  for (const std::string& input : inputs) {
    if (IsStandardInput(input)) {
      job.push_back({extraction::JobInput::Kind::kStandardInput, {}});
    } else {
      job.push_back({extraction::JobInput::Kind::kFile, input});
    }
  }
  return job;
}

// A range is found in a file read where it lies; a pipe would have to be read through to it,
// which the system calls an illegal seek.
ports::IoError CannotSeek() {
  return ports::IoError(ESPIPE, "I/O error " + std::to_string(ESPIPE))
      .SaidBySystem(std::generic_category().message(ESPIPE));
}

void NeedsReadingAtOffsets(const extraction::CutInput& input) {
  if (!input.readAgain) throw CannotSeek();
}

// The lines of `whole` that start in `range`. A file that counts no length (one the system
// makes up as it is read) holds no range.
extraction::CutInput InRange(const extraction::CutInput& whole, extraction::ByteRange range) {
  NeedsReadingAtOffsets(whole);
  extraction::CutInput counted = whole;
  if (!counted.length) counted.length = 0;
  return extraction::LinesInRange(counted, range);
}

// Prints `count` ranges that tile the file at `path`, "START-END" a line.
int PlanRanges(const std::string& path, unsigned count) {
  std::optional<unsigned long long> length;
  try {
    platform::InputFile file(path);
    length = file.Length();
    file.Close();
    if (!length) throw CannotSeek();
  } catch (const ports::IoError& error) {
    ReportFailure(path, FailureText(error));
    return kFailed;
  }
  std::string lines;
  for (const extraction::ByteRange& range : extraction::PlanRanges(*length, count)) {
    lines += std::to_string(range.start) + "-" + std::to_string(range.end) + "\n";
  }
  platform::WriteStandard(platform::StandardStream::kOutput, lines);
  return kSucceeded;
}

// The run's state shared by its steps: what it cuts with and where a failure is to be told.
class Run {
 public:
  Run(const CommandLineOptions& options, std::chrono::steady_clock::time_point programStart)
      : options_(options),
        parts_(extraction::ParseTemplate(options.extractionTemplate, options.delimiter,
                                         options.marker, options.numbering)),
        meter_(ShowsProgress(options), options.progress == ProgressDisplay::kAlways, programStart,
               options.inputs) {
    if (meter_.shown()) report_.progress = [this](const std::string*) { meter_.Tick(); };
    report_.writeFailed = [this] { failedAt_ = OutputName(); };
  }

  int ToStandardOutput() {
    StandardOutput output;
    OutputSink sink(output);
    extraction::CutJob job(JobInputs(options_.inputs));
    int status = kSucceeded;
    for (std::size_t i = 0; i < options_.inputs.size(); ++i) {
      failedAt_ = Name(options_.inputs[i]);
      try {
        if (Cut(job, i, sink) == extraction::InputEnd::kEndOfFileMark && options_.range) {
          status = kEndMarkMet;
        }
      } catch (const ports::IoError& error) {
        Fail(FailureText(error));
        // The output is gone; a failed input is one of several.
        if (failedAt_ == kStandardOutputName) return kFailed;
        status = kFailed;
      }
    }
    meter_.Finish();
    return status;
  }

  int ToResultFile() {
    const std::string& path = *options_.outputPath;
    extraction::CutJob job(JobInputs(options_.inputs));
    try {
      try {
        const std::string resultPath = platform::ResultPathFromArgument(path);
        job.RecoverResult(resultPath);
        job.OpenResult(resultPath, options_.resultMode);
        TellKept(job.KeptFormerIn());
      } catch (...) {
        failedAt_ = job.At() ? Name(options_.inputs[*job.At()]) : path;
        throw;
      }
      ResultOutput output(job.ResultSink());
      OutputSink sink(output);
      bool marked = false;
      for (std::size_t i = 0; i < options_.inputs.size(); ++i) {
        failedAt_ = Name(options_.inputs[i]);
        marked = Cut(job, i, sink) == extraction::InputEnd::kEndOfFileMark;
      }
      failedAt_ = path;
      job.Commit();
      meter_.Finish();
      return marked && options_.range ? kEndMarkMet : kSucceeded;
    } catch (const ports::IoError& error) {
      Fail(FailureText(error));
      return kFailed;
    }
  }

  // The former content of a result that an interrupted run had rewritten in place, kept beside it
  // because the result was written since: the user decides what becomes of it.
  void TellKept(const std::vector<std::string>& keptIn) const {
    for (const std::string& kept : keptIn) {
      WriteError("votamberlit-cut: " + ShownName(*options_.outputPath) +
                 ": written since an interrupted run; that run's former content is kept in " +
                 ShownName(kept) + "\n");
    }
  }

  // Reports a failure at the path the run was at.
  void Fail(const std::string& message) {
    meter_.Erase();
    ReportFailure(failedAt_, message);
  }

 private:
  static bool ShowsProgress(const CommandLineOptions& options) {
    switch (options.progress) {
      case ProgressDisplay::kAlways:
        return true;
      case ProgressDisplay::kNever:
        return false;
      case ProgressDisplay::kWhenWatched:
        break;
    }
    // A bar drawn between the cut lines on the terminal that shows them would garble both.
    return platform::IsTerminal(platform::StandardStream::kError) &&
           (options.outputPath || !platform::StandardStreamsShareFile());
  }

  std::string Name(const std::string& input) const {
    return IsStandardInput(input) ? kStandardInputName : input;
  }
  std::string OutputName() const {
    return options_.outputPath ? *options_.outputPath : kStandardOutputName;
  }

  extraction::InputEnd Cut(extraction::CutJob& job, std::size_t input, OutputSink& sink) {
    return job.Cut(
        input, parts_, sink, report_,
        [this, input](extraction::CutInput reading) {
          if (options_.range) reading = InRange(reading, *options_.range);
          return meter_.Following(input, std::move(reading));
        },
        options_.lineEnds == LineEnds::kLf ? extraction::LineEnd::kLf : extraction::LineEnd::kCrLf);
  }

  const CommandLineOptions& options_;
  extraction::TemplateParts parts_;
  ProgressMeter meter_;
  extraction::CutReport report_;
  std::string failedAt_;
};

}  // namespace

int RunCut(const CommandLineOptions& options, std::chrono::steady_clock::time_point programStart) {
  WarnOfMissingDelimiter(options);
  Run run(options, programStart);
  try {
    return options.outputPath ? run.ToResultFile() : run.ToStandardOutput();
  } catch (const std::bad_alloc&) {
    run.Fail("Out of memory");
    return kFailed;
  }
}

int RunCommand(const std::vector<platform::Argument>& arguments,
               std::chrono::steady_clock::time_point programStart) {
  try {
    Command command;
    try {
      command = ParseCommandLine(arguments);
    } catch (const UsageError& error) {
      WriteError(std::string("votamberlit-cut: ") + error.what() + "\n" + kUsageLine +
                 "Try 'votamberlit-cut --help' for more information.\n");
      return kWrongCommandLine;
    }
    switch (command.request) {
      case Request::kHelp:
        platform::WriteStandard(platform::StandardStream::kOutput, HelpText());
        return kSucceeded;
      case Request::kVersion:
        platform::WriteStandard(platform::StandardStream::kOutput, kVersionText);
        return kSucceeded;
      case Request::kPlanRanges:
        return PlanRanges(command.planned, command.plannedRanges);
      case Request::kCut:
        break;
    }
    return RunCut(command.options, programStart);
  } catch (const platform::OutputClosed&) {
    // Whoever read the output wants no more of it, as `head` says by closing it.
    return kOutputClosed;
  } catch (const ports::IoError& error) {
    ReportFailure(kStandardOutputName, FailureText(error));
    return kFailed;
  } catch (const std::bad_alloc&) {
    WriteError("votamberlit-cut: Out of memory\n");
    return kFailed;
  } catch (const std::exception& error) {
    WriteError(std::string("votamberlit-cut: ") + error.what() + "\n");
    return kFailed;
  }
}

}  // namespace cli
