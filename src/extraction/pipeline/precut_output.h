// The output of a line the reader cuts itself, a line too long for a block, handed on in slots.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "extraction/pipeline/slot.h"

namespace extraction::pipeline {

// Gathers cut bytes into slots of output, for a line the reader cuts itself.
template <typename Sink>
class PrecutOutput {
 public:
  PrecutOutput(Sink& sink, std::size_t capacity) : sink_(sink), capacity_(capacity) {}

  void Append(std::string_view bytes) {
    while (!bytes.empty()) {
      if (slot_ == nullptr) {
        slot_ = &sink_.Acquire();
        slot_->precut = true;
      }
      std::size_t count = std::min(bytes.size(), capacity_ - slot_->outputSize);
      std::memcpy(slot_->output.get() + slot_->outputSize, bytes.data(), count);
      slot_->outputSize += count;
      bytes.remove_prefix(count);
      if (slot_->outputSize == capacity_) Finish();
    }
  }
  // With the line the output ends, which the writer shows once it has written it.
  void Finish(const std::string* endedLine = nullptr) {
    if (endedLine != nullptr) {
      if (slot_ == nullptr) {
        slot_ = &sink_.Acquire();
        slot_->precut = true;
      }
      slot_->lineSeen = true;
      slot_->lastLine.assign(*endedLine);
    }
    if (slot_ == nullptr) return;
    Slot& slot = *slot_;
    slot_ = nullptr;
    sink_.Submit(slot);
  }

 private:
  Sink& sink_;
  std::size_t capacity_;
  Slot* slot_ = nullptr;
};

}  // namespace extraction::pipeline
