// The pipeline on the calling thread alone: each block is read, cut and written in turn.
#pragma once

#include "extraction/block_cutter.h"
#include "extraction/cut_input.h"
#include "extraction/cut_sink.h"
#include "extraction/extraction_rule.h"
#include "extraction/pipeline/block_layout.h"
#include "extraction/pipeline/in_order_reader.h"
#include "extraction/pipeline/line_reader.h"
#include "extraction/pipeline/result_writer.h"
#include "extraction/pipeline/slot.h"
#include "extraction/pipeline/slot_sink.h"

namespace extraction::pipeline {

// Everything on the calling thread, one block at a time.
class InlineRun final : public SlotSink {
 public:
  InlineRun(const Layout& layout, const TemplateParts& parts, LineEnd lineEnd, CutSink& result,
            const CutReport& report)
      : slot_(layout), cutter_(parts, lineEnd), result_(result), report_(report) {}

  InputEnd Run(LineReader& reader) {
    reader_ = &reader;
    try {
      reader.Run();
    } catch (...) {
      if (!failedHere_) ReportReadFailure(reader, report_);
      throw;
    }
    if (report_.readEnded) report_.readEnded(reader.tracker().LastLine());
    return reader.metEndOfFileMark() ? InputEnd::kEndOfFileMark : InputEnd::kReadToEnd;
  }

  Slot& Acquire() override {
    slot_.Clear();
    return slot_;
  }
  // Asked after every read too, so that a line that never ends can still be stopped.
  void Read() override { Waiting(); }
  // The reader waits for its input: the caller is still asked how it goes, and may stop the run.
  void Waiting() override {
    try {
      Ask();
    } catch (...) {
      failedHere_ = true;
      throw;
    }
  }
  void Submit(Slot& slot) override {
    try {
      if (!slot.precut) slot.outputSize = cutter_.Cut(slot.block, slot.output.get());
      WriteChecked(result_, slot, report_, [this] { Ask(); });
      Ask();
    } catch (...) {
      failedHere_ = true;
      throw;
    }
  }

 private:
  void Ask() {
    if (report_.progress) report_.progress(reader_->tracker().LastLine());
  }

  Slot slot_;
  BlockCutter cutter_;
  CutSink& result_;
  const CutReport& report_;
  LineReader* reader_ = nullptr;
  bool failedHere_ = false;  // the failure is the writer's (or the caller's), not the reader's
};

inline InputEnd RunInline(const CutInput& input, const TemplateParts& parts, LineEnd lineEnd,
                          const Layout& layout, CutSink& result, const CutReport& report) {
  InlineRun run(layout, parts, lineEnd, result, report);
  InOrderReader reader(input, parts, lineEnd, layout, run, PipeBlocks::kEachRead);
  return run.Run(reader);
}

}  // namespace extraction::pipeline
