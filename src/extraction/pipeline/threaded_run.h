// The pipeline on threads: one reads (or places) blocks and several cut them. On up to three
// processors each cutter writes its own blocks in turn and the calling thread writes what the
// reader cut itself; on more the calling thread writes every block, in order.
#pragma once

#include <optional>

#include "extraction/cut_input.h"
#include "extraction/cut_sink.h"
#include "extraction/extraction_rule.h"
#include "extraction/line_end.h"
#include "extraction/pipeline/block_layout.h"

namespace extraction::pipeline {

// Nothing when no thread could be started, before anything was read.
std::optional<InputEnd> RunOnThreads(const CutInput& input, const TemplateParts& parts,
                                     LineEnd lineEnd, const Layout& layout, unsigned workers,
                                     CutSink& result, const CutReport& report);

}  // namespace extraction::pipeline
