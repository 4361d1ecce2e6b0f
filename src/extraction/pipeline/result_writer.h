// Hands a cut slot to the result, which may take its bytes in several calls.
#pragma once

#include <string_view>

#include "extraction/cut_lines.h"
#include "extraction/cut_sink.h"
#include "extraction/pipeline/slot.h"
#include "extraction/run_progress.h"

namespace extraction::pipeline {

// Calls `waiting` whenever the result, a pipe whose reader has stalled, takes nothing for a
// while: the caller is still asked how it goes, and may stop the run.
template <typename Waiting>
void WriteChecked(CutSink& result, const Slot& slot, const CutReport& report,
                  const Waiting& waiting) {
  std::string_view rest(slot.output.get(), slot.outputSize);
  while (!rest.empty()) {
    try {
      rest.remove_prefix(result.WriteWithin(rest, kProgressInterval / 2));
    } catch (...) {
      if (report.writeFailed) report.writeFailed();
      throw;
    }
    if (!rest.empty()) waiting();
  }
}

}  // namespace extraction::pipeline
