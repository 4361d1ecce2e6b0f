#include "extraction/search_run.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "extraction/cut_lines.h"
#include "extraction/extraction_rule.h"
#include "extraction/input_source.h"
#include "extraction/progress_ticker.h"
#include "extraction/status_limit.h"
#include "platform/file_system.h"
#include "platform/processor_count.h"
#include "platform/result_file.h"

namespace extraction {

namespace {

// The search's result file as the place the cutter writes to.
class ResultFileSink final : public CutSink {
 public:
  explicit ResultFileSink(platform::ResultFile& result) : result_(result) {}
  std::size_t WriteWithin(std::string_view bytes, std::chrono::milliseconds limit) override {
    return result_.WriteWithin(bytes, limit);
  }

 private:
  platform::ResultFile& result_;
};

std::string StatusText(std::string_view message, std::string_view detail) {
  std::string text(message.substr(0, kStatusLimit));
  text.append(detail.substr(0, kStatusLimit - text.size()));
  return text;
}

void Run(const SearchSettings& settings, const StatusMessages& messages, StatusLine& statusLine,
         Shell& shell, RunProgress* progress) {
  ProgressTicker ticker(progress, statusLine);
  statusLine.SetText("");
  if (!platform::IsExistingFile(settings.inputPath)) {
    statusLine.SetText(messages.noneFound);
    return;
  }
  // What a killed run left on the result is undone before the input is opened or measured: an
  // input that is the result is then read as the killed run found it.
  std::vector<std::string> keptFormerIn =
      platform::ResultFile::RecoverKilledRun(settings.resultPath);
  InputSource input(settings.inputPath);
  statusLine.SetText(messages.finished);

  // Known before the result is opened, which may replace the file the path names.
  const bool resultIsInput = platform::IdentityOf(settings.resultPath) == input.Identity();
  platform::ResultFile result(settings.resultPath, settings.rewrite
                                                       ? platform::ResultMode::kRewrite
                                                       : platform::ResultMode::kAppend);
  keptFormerIn.insert(keptFormerIn.end(), result.KeptFormerIn().begin(),
                      result.KeptFormerIn().end());
  const std::string savedIn = StatusText(messages.savedIn, settings.resultPath);
  statusLine.SetText(savedIn);
  TemplateParts parts = ParseTemplate(settings.extractionTemplate, settings.delimiter,
                                      settings.marker, settings.numbering);

  CutInput source = input.Reading(resultIsInput ? &result : nullptr);
  CutReport report;
  // The status each failure leaves is the one of the step the run would have been at had it read
  // the whole input before opening the result.
  report.readFailed = [&](const std::string* lastLine) {
    statusLine.SetText(lastLine != nullptr ? StatusText(messages.found, *lastLine) : std::string());
  };
  // An input found shorter than counted is a failure of what was being written from it.
  report.shrank = [&] { statusLine.SetText(savedIn); };
  report.writeFailed = [&] { statusLine.SetText(savedIn); };
  if (progress != nullptr) {
    report.progress = [&](const std::string* line) {
      if (ticker.Due()) ticker.Tick(line != nullptr ? StatusText(messages.found, *line) : "");
    };
  } else {
    // A caller that is never asked still sees the last line read once, as a step that reads
    // every line before writing would have left it, and then where the lines went.
    report.readEnded = [&](const std::string* lastLine) {
      if (lastLine == nullptr) return;
      statusLine.SetText(StatusText(messages.found, *lastLine));
      statusLine.SetText(savedIn);
    };
  }
  ResultFileSink sink(result);
  CutOptions options;
  options.workers = platform::UsableProcessorCount();
  WriteCutLines(source, parts, sink, report, options);
  // Asked once more before the result is committed, whenever it was last asked: the caller then
  // sees all input given during the run while the run still holds it, and may still stop it.
  if (progress != nullptr) ticker.Tick(savedIn);
  result.Commit();
  input.Close();

  if (settings.showResult) shell.Open(settings.resultPath);
  // The former content of a result an interrupted run had rewritten in place, kept beside it
  // because the result was written since, is named where the user looks last.
  std::string finished = messages.finished;
  for (const std::string& kept : keptFormerIn) finished += " (former content kept in " + kept + ")";
  statusLine.SetText(finished);
}

}  // namespace

void RunSearch(const SearchSettings& settings, const StatusMessages& messages,
               StatusLine& statusLine, Shell& shell) {
  Run(settings, messages, statusLine, shell, nullptr);
}

RunOutcome RunSearch(const SearchSettings& settings, const StatusMessages& messages,
                     StatusLine& statusLine, Shell& shell, RunProgress& progress) {
  try {
    Run(settings, messages, statusLine, shell, &progress);
  } catch (const RunStopped&) {
    statusLine.SetText("");
    return RunOutcome::kStopped;
  }
  return RunOutcome::kFinished;
}

}  // namespace extraction
