/*
 * Chooses how a cut is run: on several threads when the input may exceed one block and more than
 * one worker is allowed, otherwise on the calling thread.
 */
#include "extraction/cut_lines.h"

#include <algorithm>
#include <optional>

#include "extraction/pipeline/block_layout.h"
#include "extraction/pipeline/inline_run.h"
#include "extraction/pipeline/threaded_run.h"

namespace extraction {

namespace {

constexpr unsigned kMaxWorkers = 8;

}  // namespace

using pipeline::kBlockSize;

InputEnd WriteCutLines(const CutInput& input, const TemplateParts& parts, CutSink& result,
                       const CutReport& report, const CutOptions& options) {
  const pipeline::Layout layout = pipeline::LayoutFor(input.length);
  // An unknown length counts as more than one block; a length of 0 counts as one.
  const bool oneBlock = input.length && *input.length <= kBlockSize;
  const unsigned workers = std::min(options.workers, kMaxWorkers);
  if (!oneBlock && workers > 1) {
    // An empty result falls through to the inline run below.
    if (std::optional<InputEnd> end = pipeline::RunOnThreads(input, parts, options.lineEnd, layout,
                                                             workers, result, report)) {
      return *end;
    }
  }
  return pipeline::RunInline(input, parts, options.lineEnd, layout, result, report);
}

}  // namespace extraction
