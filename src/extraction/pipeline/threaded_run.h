// The pipeline on threads: one reads (or places) blocks, several cut them and write each their own
// in turn, the calling thread follows them in order and writes what the reader cut itself.
#pragma once

#include "extraction/cut_lines.h"
#include "extraction/cut_sink.h"
#include "extraction/extraction_rule.h"
#include "extraction/pipeline/block_layout.h"

namespace extraction::pipeline {

// False when no thread could be started, before anything was read.
bool RunOnThreads(const CutInput& input, const TemplateParts& parts, const Layout& layout,
                  unsigned workers, CutSink& result, const CutReport& report);

}  // namespace extraction::pipeline
