#include "cli/cut_run.h"

#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "cli/output_sink.h"
#include "cli/progress_meter.h"
#include "extraction/cut_lines.h"
#include "extraction/extraction_rule.h"
#include "extraction/input_source.h"
#include "platform/command_line.h"
#include "platform/file_system.h"
#include "platform/processor_count.h"
#include "platform/result_file.h"
#include "platform/standard_output.h"
#include "ports/io_error.h"

namespace cli {

namespace {

constexpr char kStandardInputName[] = "standard input";
constexpr char kStandardOutputName[] = "standard output";

bool IsStandardInput(const std::string& input) { return input == "-"; }

void WriteError(const std::string& text) {
  try {
    platform::WriteStandard(platform::StandardStream::kError, text);
  } catch (...) {
    // Nowhere left to tell; the exit status still does.
  }
}

void ReportFailure(const std::string& where, const std::string& message) {
  WriteError("votamberlit-cut: " + where + ": " + message + "\n");
}

class StandardOutput final : public ByteOutput {
 public:
  void Write(std::string_view bytes) override {
    platform::WriteStandard(platform::StandardStream::kOutput, bytes);
  }
};

class ResultOutput final : public ByteOutput {
 public:
  explicit ResultOutput(platform::ResultFile& result) : result_(result) {}
  void Write(std::string_view bytes) override { result_.Write(bytes); }

 private:
  platform::ResultFile& result_;
};

std::unique_ptr<extraction::InputSource> Open(const std::string& input) {
  if (IsStandardInput(input)) {
    return std::make_unique<extraction::InputSource>(platform::StandardInput::Tag{});
  }
  return std::make_unique<extraction::InputSource>(input);
}

// The run's state shared by its steps: what it cuts with and where a failure is to be told.
class Run {
 public:
  Run(const CutOptions& options, std::chrono::steady_clock::time_point programStart)
      : options_(options),
        parts_(extraction::ParseTemplate(options.extractionTemplate, options.delimiter,
                                         options.marker, options.numbering)),
        meter_(ShowsProgress(options), options.progress == ProgressDisplay::kAlways, programStart) {
    if (meter_.shown()) report_.progress = [this](const std::string*) { meter_.Tick(); };
    report_.writeFailed = [this] { failedAt_ = OutputName(); };
  }

  int ToStandardOutput() {
    StandardOutput output;
    OutputSink sink(output);
    int status = kSucceeded;
    for (const std::string& input : options_.inputs) {
      failedAt_ = Name(input);
      try {
        std::unique_ptr<extraction::InputSource> source = Open(input);
        Cut(*source, nullptr, sink);
      } catch (const ports::IoError& error) {
        Fail(error.what());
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
    std::vector<std::unique_ptr<extraction::InputSource>> opened(options_.inputs.size());
    std::vector<bool> isResult(options_.inputs.size(), false);
    try {
      // An input that the result's path names is opened before the result, which may replace
      // the file the path names, and counted as it stands: it is read as it was before the run.
      const std::optional<platform::FileIdentity> resultIdentity = platform::IdentityOf(path);
      bool standardInputTaken = false;
      for (std::size_t i = 0; i < options_.inputs.size() && resultIdentity; ++i) {
        const std::string& input = options_.inputs[i];
        failedAt_ = Name(input);
        if (IsStandardInput(input)) {
          if (standardInputTaken) continue;
          standardInputTaken = true;
        } else if (platform::IdentityOf(input) != resultIdentity) {
          continue;
        }
        opened[i] = Open(input);
        isResult[i] = opened[i]->Identity() == *resultIdentity;
      }
      failedAt_ = path;
      platform::ResultFile result(platform::ResultPathFromArgument(path),
                                  options_.outputMode == OutputMode::kAppend
                                      ? platform::ResultMode::kAppend
                                      : platform::ResultMode::kRewrite);
      ResultOutput output(result);
      OutputSink sink(output);
      for (std::size_t i = 0; i < options_.inputs.size(); ++i) {
        failedAt_ = Name(options_.inputs[i]);
        if (!opened[i]) opened[i] = Open(options_.inputs[i]);
        Cut(*opened[i], isResult[i] ? &result : nullptr, sink);
        opened[i].reset();
      }
      failedAt_ = path;
      result.Commit();
    } catch (const ports::IoError& error) {
      Fail(error.what());
      return kFailed;
    }
    meter_.Finish();
    return kSucceeded;
  }

  // Reports a failure at the path the run was at.
  void Fail(const std::string& message) {
    meter_.Finish();
    ReportFailure(failedAt_, message);
  }

 private:
  static bool ShowsProgress(const CutOptions& options) {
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

  void Cut(extraction::InputSource& source, const platform::ResultFile* sameFileResult,
           OutputSink& sink) {
    extraction::CutInput input = meter_.Following(source.Reading(sameFileResult));
    extraction::CutOptions cutting;
    cutting.workers = platform::UsableProcessorCount();
    cutting.lineEnd =
        options_.lineEnds == LineEnds::kLf ? extraction::LineEnd::kLf : extraction::LineEnd::kCrLf;
    extraction::WriteCutLines(input, parts_, sink, report_, cutting);
    source.Close();
  }

  const CutOptions& options_;
  extraction::TemplateParts parts_;
  ProgressMeter meter_;
  extraction::CutReport report_;
  std::string failedAt_;
};

}  // namespace

int RunCut(const CutOptions& options, std::chrono::steady_clock::time_point programStart) {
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
        platform::WriteStandard(platform::StandardStream::kOutput, kHelpText);
        return kSucceeded;
      case Request::kVersion:
        platform::WriteStandard(platform::StandardStream::kOutput, kVersionText);
        return kSucceeded;
      case Request::kCut:
        break;
    }
    return RunCut(command.options, programStart);
  } catch (const platform::OutputClosed&) {
    // Whoever read the output wants no more of it, as `head` says by closing it.
    return kOutputClosed;
  } catch (const ports::IoError& error) {
    ReportFailure(kStandardOutputName, error.what());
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
