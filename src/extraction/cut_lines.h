// Cuts every line of an input by the extraction rule and writes the cut lines, each followed by
// CR LF, in input order. The input is cut in blocks on several threads, with a bounded number of
// blocks in memory at once; only the writes, in order, happen on the calling thread.
#pragma once

#include <cstddef>
#include <functional>

#include "extraction/extraction_rule.h"
#include "platform/result_file.h"

namespace extraction {

// Reads up to `size` bytes at `offset` of the input; fewer only at its end. May be called from
// several threads at once; failures are thrown.
using ReadAt =
    std::function<std::size_t(unsigned long long offset, char* buffer, std::size_t size)>;

// Called on the writing thread between blocks, and at least every kProgressInterval while it waits
// for one; it may throw to stop the run.
using Tick = std::function<void()>;

// The first `length` bytes of the input, which hold no end-of-file mark, cut by `parts`.
void WriteCutLines(const ReadAt& readAt, unsigned long long length, const TemplateParts& parts,
                   platform::ResultFile& result, const Tick& tick);

}  // namespace extraction
