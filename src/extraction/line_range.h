// The lines of an input that start in a range of its bytes, so that the input can be cut in parts,
// each by another process or machine, whose cut lines joined in order are the cut of the whole. A
// line starts at offset 0 or right after an LF (a lone CR is inside a line, as the rule reads
// it); a range owns the lines that start in it, read up to their end even past the range's end.
// Any tiling of the input gives every line to exactly one part.
#pragma once

#include <vector>

#include "extraction/cut_lines.h"

namespace extraction {

// Bytes [start, end) of an input; `end` beyond the input's length stands for its length.
struct ByteRange {
  unsigned long long start = 0;
  unsigned long long end = 0;
};

// The part of `whole` (an input with a length, which can be read at any offset) made of the lines
// that start in `range`, as an input of its own: read from the first of them to the end of the
// last. Finding where they start and end reads the bytes from just before the range to the first
// line start in it (never past its end) and the rest of the line the range ends in; a failure of
// those reads is thrown here, and an input that ends before its length counted is IoError 100.
// The part reads through `whole`, which must outlive it.
CutInput LinesInRange(const CutInput& whole, ByteRange range);

// `count` ranges of about equal size that tile `length` bytes, in order.
std::vector<ByteRange> PlanRanges(unsigned long long length, unsigned count);

}  // namespace extraction
