#include "extraction/search_run.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "extraction/cut_job.h"
#include "extraction/extraction_rule.h"
#include "extraction/progress_ticker.h"
#include "extraction/status_limit.h"

namespace extraction {

namespace {

std::string StatusText(std::string_view message, std::string_view detail) {
  std::string text(message.substr(0, kStatusLimit));
  text.append(detail.substr(0, kStatusLimit - text.size()));
  return text;
}

void Run(const SearchSettings& settings, const StatusMessages& messages,
         ports::StatusLine& statusLine, ports::Shell& shell, ports::RunProgress* progress) {
  ProgressTicker ticker(progress, statusLine);
  statusLine.SetText("");
  if (!IsExistingFile(settings.inputPath)) {
    statusLine.SetText(messages.noneFound);
    return;
  }
  CutJob job({{JobInput::Kind::kFile, settings.inputPath}});
  job.RecoverResult(settings.resultPath);
  job.OpenInput(0);
  statusLine.SetText(messages.finished);
  job.OpenResult(settings.resultPath,
                 settings.rewrite ? ports::ResultMode::kRewrite : ports::ResultMode::kAppend);
  const std::string savedIn = StatusText(messages.savedIn, settings.resultPath);
  statusLine.SetText(savedIn);
  TemplateParts parts = ParseTemplate(settings.extractionTemplate, settings.delimiter,
                                      settings.marker, settings.numbering);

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
  job.Cut(0, parts, job.ResultSink(), report);
  // Asked once more before the result is committed, whenever it was last asked: the caller then
  // sees all input given during the run while the run still holds it, and may still stop it.
  if (progress != nullptr) ticker.Tick(savedIn);
  job.Commit();

  if (settings.showResult) shell.Open(settings.resultPath);
  // The former content of a result an interrupted run had rewritten in place, kept beside it
  // because the result was written since, is named where the user looks last.
  std::string finished = messages.finished;
  for (const std::string& kept : job.KeptFormerIn()) {
    finished += " (former content kept in " + kept + ")";
  }
  statusLine.SetText(finished);
}

}  // namespace

void RunSearch(const SearchSettings& settings, const StatusMessages& messages,
               ports::StatusLine& statusLine, ports::Shell& shell) {
  Run(settings, messages, statusLine, shell, nullptr);
}

ports::RunOutcome RunSearch(const SearchSettings& settings, const StatusMessages& messages,
                            ports::StatusLine& statusLine, ports::Shell& shell,
                            ports::RunProgress& progress) {
  try {
    Run(settings, messages, statusLine, shell, &progress);
  } catch (const RunStopped&) {
    statusLine.SetText("");
    return ports::RunOutcome::kStopped;
  }
  return ports::RunOutcome::kFinished;
}

}  // namespace extraction
