// One cut run's set-up, the same for the window's search and the command line: the inputs that
// the result's path names are opened before the result, which may replace the file the path
// names, so that they are read as they stood before the run; the result is opened in its mode,
// takes the cut lines and is committed only when every input is cut; each input is cut on the
// processors the process may run on. Failures are IoErrors thrown to the caller; At() says
// whether the input or the result was being worked on. An uncommitted result is rolled back when
// the job goes away.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "extraction/cut_lines.h"
#include "extraction/cut_sink.h"
#include "extraction/extraction_rule.h"
#include "extraction/input_source.h"
#include "ports/result_mode.h"

namespace extraction {

// True when `path` names a file that exists and is not a folder (links followed): a search's
// input, or a program to start.
bool IsExistingFile(const std::string& path);

class CutJob {
 public:
  explicit CutJob(std::vector<JobInput> inputs);
  // Rolls an uncommitted result back; never reports.
  ~CutJob();
  CutJob(const CutJob&) = delete;
  CutJob& operator=(const CutJob&) = delete;

  // The input being opened or cut, or nothing while the result is: where a failure happened.
  std::optional<std::size_t> At() const { return at_; }

  // Undoes what a run killed on the result at `path` left, before any input is opened or
  // measured, so that an input that is the result is read as the killed run found it.
  void RecoverResult(const std::string& path);
  // Where the former bytes of a killed rewrite in place were kept beside the result, because the
  // result had been written since: for the caller to tell the user.
  const std::vector<std::string>& KeptFormerIn() const { return keptFormerIn_; }

  // Opens input `index` unless it is open.
  void OpenInput(std::size_t index);
  // Opens first every input that `path` names (of standard inputs, only the first given), then
  // the result at `path` in `mode`.
  void OpenResult(const std::string& path, ports::ResultMode mode);
  // Where the cut lines go into the result; valid once it is open.
  CutSink& ResultSink();

  // Cuts input `index`, opened unless it is, by `parts` into `sink`, each cut line ended by
  // `lineEnd`, and closes it. `reading`, unless empty, is handed how the input is read and returns
  // how the cutter reads it (to count what was read, say). Returns whether a byte 26 ended the
  // input.
  InputEnd Cut(std::size_t index, const TemplateParts& parts, CutSink& sink,
               const CutReport& report, const std::function<CutInput(CutInput)>& reading = {},
               LineEnd lineEnd = LineEnd::kCrLf);

  // Makes the cut lines the result's content. When this throws, the former state is restored.
  void Commit();

 private:
  class Result;
  std::vector<JobInput> inputs_;
  std::vector<std::unique_ptr<InputSource>> opened_;
  std::vector<bool> isResult_;
  std::unique_ptr<Result> result_;
  std::optional<std::size_t> at_;
  std::vector<std::string> keptFormerIn_;
};

}  // namespace extraction
