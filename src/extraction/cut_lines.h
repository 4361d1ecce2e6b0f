// Cuts every line of an input by the extraction rule and writes the cut lines, each followed by
// the line end asked for (CR LF unless told), in input order to a sink, reading the input once.
// Reading, cutting and writing overlap: one thread reads blocks of whole lines, as many threads as
// the caller allows cut them, and the blocks are written in order: on up to three processors each
// by the thread that cut it, in its turn, and on more by the calling thread. Of an input that can
// be read at any offset, the reading thread only finds where each block ends, and the cutting
// threads read their blocks themselves. A small input, or a single processor, is done on the
// calling thread alone. Memory is bounded by the blocks in flight whatever the lines' lengths; a
// line too long for a block in an input that cannot be read twice is held, beyond a cap in a spill
// file the caller opens.
#pragma once

#include "extraction/cut_input.h"
#include "extraction/cut_sink.h"
#include "extraction/extraction_rule.h"
#include "extraction/line_end.h"

namespace extraction {

// How the cut is spread over the processors.
struct CutOptions {
  // How many threads may cut blocks at once: the processors the caller's process may run on.
  // With 1, or for an input of one block, everything is done on the calling thread.
  unsigned workers = 1;
  // What ends every cut line.
  LineEnd lineEnd = LineEnd::kCrLf;
};

// The whole input up to its length, or up to a byte 26 (which ends it), cut by `parts`.
InputEnd WriteCutLines(const CutInput& input, const TemplateParts& parts, CutSink& result,
                       const CutReport& report, const CutOptions& options = {});

}  // namespace extraction
