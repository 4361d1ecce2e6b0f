// Reads the input once, in order, into blocks that end at a line end: the part of a line that
// runs past a block is carried into the next, and a line too long to carry is cut piece by piece
// as it is read. The reader of a pipe, and of any input on one thread.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "extraction/chunk_buffer.h"
#include "extraction/cut_input.h"
#include "extraction/extraction_rule.h"
#include "extraction/pipeline/block_layout.h"
#include "extraction/pipeline/line_reader.h"
#include "extraction/pipeline/slot.h"
#include "extraction/pipeline/slot_sink.h"

namespace extraction::pipeline {

class InOrderReader final : public LineReader {
 public:
  InOrderReader(const CutInput& input, const TemplateParts& parts, LineEnd lineEnd,
                const Layout& layout, SlotSink& sink, PipeBlocks pipeBlocks)
      : LineReader(input, parts, lineEnd, layout, sink, Reads::kInOrder, pipeBlocks) {
    carry_.reserve(layout.carry);
  }

  void Run() override {
    Slot* slot = &sink_.Acquire();
    std::string_view spill;  // bytes after a long line, read with it
    for (;;) {
      char* data = slot->input.get() + layout_.carry;
      char* begin = data - carry_.size();
      std::memcpy(begin, carry_.data(), carry_.size());
      if (!spill.empty()) std::memcpy(data, spill.data(), spill.size());
      std::size_t size = carry_.size() + spill.size();
      size += Fill(data + spill.size(), layout_.block - spill.size());
      carry_.clear();
      spill = {};
      if (ended_) {
        slot->block = std::string_view(begin, size);
        sink_.Submit(*slot);
        return;
      }
      std::size_t complete = 0;
      if (std::memchr(begin, '\n', size) != nullptr) {
        complete = std::string_view(begin, size).rfind('\n') + 1;
      }
      const std::size_t tail = size - complete;
      slot->block = std::string_view(begin, complete);
      if (tail <= layout_.carry) {
        carry_.assign(begin + complete, tail);
        sink_.Submit(*slot);
      } else {
        if (!lineBuffer_)
          lineBuffer_ = std::make_unique<ChunkBuffer>(layout_.carry + layout_.block);
        std::memcpy(lineBuffer_->get(), begin + complete, tail);
        sink_.Submit(*slot);
        spill = CutLongLine(tail, offset_ - tail);
        if (ended_ && spill.empty()) return;
      }
      slot = &sink_.Acquire();
    }
  }

 private:
  std::string carry_;
};

}  // namespace extraction::pipeline
