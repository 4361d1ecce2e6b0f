// Hands cut bytes to the result, which may take them in several calls.
#pragma once

#include <string_view>

#include "extraction/cut_input.h"
#include "extraction/cut_sink.h"
#include "extraction/pipeline/slot.h"
#include "ports/run_progress.h"

namespace extraction::pipeline {

// Calls `waiting` whenever the result, a pipe whose reader has stalled, takes nothing for a
// while: it may throw to give the write up. `failed` is called when the result fails, before its
// failure is thrown on.
template <typename Waiting, typename Failed>
void WriteAll(CutSink& result, std::string_view bytes, const Waiting& waiting,
              const Failed& failed) {
  while (!bytes.empty()) {
    try {
      bytes.remove_prefix(result.WriteWithin(bytes, ports::kProgressInterval / 2));
    } catch (...) {
      failed();
      throw;
    }
    if (!bytes.empty()) waiting();
  }
}

// A slot's output, on the caller's thread: `waiting` asks the caller how it goes, and may stop
// the run; a failure of the result is reported before it is thrown on.
template <typename Waiting>
void WriteChecked(CutSink& result, const Slot& slot, const CutReport& report,
                  const Waiting& waiting) {
  WriteAll(result, std::string_view(slot.output.get(), slot.outputSize), waiting, [&report] {
    if (report.writeFailed) report.writeFailed();
  });
}

}  // namespace extraction::pipeline
