// Places the blocks of an input that can be read at any offset: only the bytes around each
// block's end are read here, to find its last line end, and the threads that cut the blocks read
// them, so that no one thread copies the whole input. A line too long for a block is still read
// and cut here, in order.
#pragma once

#include <algorithm>
#include <cstddef>
#include <exception>
#include <memory>
#include <optional>
#include <string_view>

#include "extraction/chunk_buffer.h"
#include "extraction/cut_input.h"
#include "extraction/extraction_rule.h"
#include "extraction/last_line_tracker.h"
#include "extraction/pipeline/block_layout.h"
#include "extraction/pipeline/line_reader.h"
#include "extraction/pipeline/placed_block.h"
#include "extraction/pipeline/slot.h"
#include "extraction/pipeline/slot_sink.h"
#include "ports/io_error.h"

namespace extraction::pipeline {

class BlockPlacer final : public LineReader {
 public:
  // `input` has a length and can be read again; `lookAheadThreads` may read ahead through a long
  // line.
  BlockPlacer(const CutInput& input, const TemplateParts& parts, LineEnd lineEnd,
              const Layout& layout, SlotSink& sink, unsigned lookAheadThreads)
      : LineReader(input, parts, lineEnd, layout, sink, Reads::kAtOffsets, PipeBlocks::kFilled,
                   lookAheadThreads) {}

  void Run() override { Place(); }

 private:
  void Place() {
    const unsigned long long length = *input_.length;
    unsigned long long start = 0;
    while (start < length) {
      const unsigned long long end = std::min<unsigned long long>(start + layout_.block, length);
      std::size_t size = static_cast<std::size_t>(end - start);
      std::exception_ptr failure;
      bool longLine = false;
      if (end < length) {
        try {
          std::optional<std::size_t> lineEnd = LastLineEnd(start, size);
          longLine = !lineEnd;
          if (lineEnd) size = *lineEnd + 1;
        } catch (const ports::IoError&) {
          failure = std::current_exception();
        }
      }
      if (longLine) {
        const std::string_view after =
            CutLongLine(static_cast<std::size_t>(offset_ - start), start);
        if (ended_ && after.empty()) return;
        // What follows the line is placed again; a byte 26 in it is found again by its cutter.
        ended_ = false;
        start = offset_ - after.size();
        continue;
      }
      Slot& slot = sink_.Acquire();
      slot.readFrom = start;
      slot.readSize = size;
      slot.placingFailed = failure;
      slot.shrank = failure && shrank_;
      sink_.Submit(slot);
      if (failure || endsAtMark_) return;
      start += size;
    }
  }

  // Where the last line end of the `size` bytes at `start` lies among them, or the byte 26 that
  // ends the input; nothing when there is neither, which leaves them in the line buffer, read. A
  // block's end is looked for in its last bytes first, which for short lines is all it takes.
  std::optional<std::size_t> LastLineEnd(unsigned long long start, std::size_t size) {
    char probe[kLineEndProbe];
    const std::size_t near = std::min(size, sizeof probe);
    std::size_t probed = 0;
    if (!ReadFullyAt(input_, start + (size - near), probe, near, probed)) Shrank();
    const std::size_t found = std::string_view(probe, near).rfind('\n');
    if (found != std::string_view::npos) return size - near + found;
    // A long line, or one that ends further back: the bytes are read in order, as they would be
    // for a long line, so that one is cut from them at once.
    tracker_ = LastLineTracker();
    offset_ = start;
    if (!lineBuffer_) lineBuffer_ = std::make_unique<ChunkBuffer>(layout_.carry + layout_.block);
    const std::size_t got = Fill(lineBuffer_->get(), size);
    // A byte 26 ends the input there, at a line's start or inside one: the block runs up to it,
    // the mark included, so that its cutter finds it again, and nothing after it is placed.
    if (got < size) {
      endsAtMark_ = true;
      return got;
    }
    const std::size_t lineEnd = std::string_view(lineBuffer_->get(), got).rfind('\n');
    if (lineEnd == std::string_view::npos) return std::nullopt;
    ended_ = false;
    return lineEnd;
  }

  bool endsAtMark_ = false;  // the last block placed ends with a byte 26
};

}  // namespace extraction::pipeline
