#include "extraction/cut_job.h"

#include <chrono>
#include <string_view>
#include <utility>

#include "extraction/input_source.h"
#include "platform/file_system.h"
#include "platform/processor_count.h"
#include "platform/result_file.h"

namespace extraction {

// The result file as the place the cutter writes to.
class CutJob::Result final : public CutSink {
 public:
  Result(const std::string& path, ports::ResultMode mode) : file_(path, mode) {}
  std::size_t WriteWithin(std::string_view bytes, std::chrono::milliseconds limit) override {
    return file_.WriteWithin(bytes, limit);
  }
  platform::ResultFile& file() { return file_; }

 private:
  platform::ResultFile file_;
};

bool IsExistingFile(const std::string& path) { return platform::IsExistingFile(path); }

CutJob::CutJob(std::vector<JobInput> inputs)
    : inputs_(std::move(inputs)), opened_(inputs_.size()), isResult_(inputs_.size(), false) {}

CutJob::~CutJob() = default;

void CutJob::RecoverResult(const std::string& path) {
  for (std::string& kept : platform::ResultFile::RecoverKilledRun(path)) {
    keptFormerIn_.push_back(std::move(kept));
  }
}

void CutJob::OpenInput(std::size_t index) {
  at_ = index;
  if (!opened_[index]) opened_[index] = std::make_unique<InputSource>(inputs_[index]);
}

void CutJob::OpenResult(const std::string& path, ports::ResultMode mode) {
  // Known before the result is opened, which may replace the file the path names: an input it
  // names is opened now and counted as it stands, so that it is read as it was before the run.
  const std::optional<platform::FileIdentity> resultIdentity = platform::IdentityOf(path);
  bool standardInputTaken = false;
  for (std::size_t i = 0; i < inputs_.size() && resultIdentity; ++i) {
    const JobInput& input = inputs_[i];
    if (input.kind == JobInput::Kind::kStandardInput) {
      if (standardInputTaken) continue;
      standardInputTaken = true;
    } else if (!opened_[i] && platform::IdentityOf(input.path) != resultIdentity) {
      continue;
    }
    OpenInput(i);
    isResult_[i] = opened_[i]->Is(*resultIdentity);
  }
  at_.reset();
  result_ = std::make_unique<Result>(path, mode);
  for (const std::string& kept : result_->file().KeptFormerIn()) keptFormerIn_.push_back(kept);
}

CutSink& CutJob::ResultSink() { return *result_; }

InputEnd CutJob::Cut(std::size_t index, const TemplateParts& parts, CutSink& sink,
                     const CutReport& report, const std::function<CutInput(CutInput)>& reading,
                     LineEnd lineEnd) {
  OpenInput(index);
  // Held here alone, so that an input that fails is closed then, and the next can still be cut.
  const std::unique_ptr<InputSource> source = std::move(opened_[index]);
  CutInput input = source->Reading(isResult_[index] ? &result_->file() : nullptr);
  if (reading) input = reading(std::move(input));
  CutOptions cutting;
  cutting.workers = platform::UsableProcessorCount();
  cutting.lineEnd = lineEnd;
  const InputEnd end = WriteCutLines(input, parts, sink, report, cutting);
  source->Close();
  return end;
}

void CutJob::Commit() {
  at_.reset();
  result_->file().Commit();
}

}  // namespace extraction
