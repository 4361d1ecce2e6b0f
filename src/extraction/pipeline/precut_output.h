// The output of a line the reader cuts itself, a line too long for a block, handed on in slots.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "extraction/long_line_cutter.h"
#include "extraction/pipeline/slot.h"
#include "extraction/pipeline/slot_sink.h"

namespace extraction::pipeline {

// Gathers cut bytes into slots of output, for a line the reader cuts itself; a line read again
// can be read into them straight.
class PrecutOutput final : public LongLineCutter::Room {
 public:
  PrecutOutput(SlotSink& sink, std::size_t capacity) : sink_(sink), capacity_(capacity) {}

  void Append(std::string_view bytes) {
    while (!bytes.empty()) {
      const std::span<char> room = Free();
      const std::size_t count = std::min(bytes.size(), room.size());
      std::memcpy(room.data(), bytes.data(), count);
      Used(count);
      bytes.remove_prefix(count);
    }
  }
  std::span<char> Free() override {
    Slot& slot = Current();
    return {slot.output.get() + slot.outputSize, capacity_ - slot.outputSize};
  }
  void Used(std::size_t count) override {
    Slot& slot = Current();
    slot.outputSize += count;
    if (slot.outputSize == capacity_) HandOn();
  }
  // With the line the output ends (null when no line is complete yet), which the writer shows
  // once it has written it.
  void Finish(const std::string* endedLine) {
    if (endedLine != nullptr) {
      Slot& slot = Current();
      slot.lineSeen = true;
      slot.lastLine.assign(*endedLine);
    }
    HandOn();
  }

 private:
  Slot& Current() {
    if (slot_ == nullptr) {
      slot_ = &sink_.Acquire();
      slot_->precut = true;
    }
    return *slot_;
  }
  void HandOn() {
    if (slot_ == nullptr) return;
    Slot& slot = *slot_;
    slot_ = nullptr;
    sink_.Submit(slot);
  }

  SlotSink& sink_;
  std::size_t capacity_;
  Slot* slot_ = nullptr;
};

}  // namespace extraction::pipeline
