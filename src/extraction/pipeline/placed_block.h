// A placed block is read by the thread that cuts it: only its place is known to the reader.
#pragma once

#include <cstddef>
#include <cstring>
#include <exception>
#include <string_view>

#include "extraction/cut_input.h"
#include "extraction/end_of_file_mark.h"
#include "extraction/last_line_tracker.h"
#include "extraction/pipeline/block_layout.h"
#include "extraction/pipeline/slot.h"
#include "ports/io_error.h"

namespace extraction::pipeline {

// Reads the `size` bytes at `offset` of an input that can be read again, counting them into
// `got` as they come, so that it stays right when a read fails. False when the input ends first:
// it has shrunk.
inline bool ReadFullyAt(const CutInput& input, unsigned long long offset, char* buffer,
                        std::size_t size, std::size_t& got) {
  while (got < size) {
    const std::size_t read = input.readAgain(offset + got, buffer + got, size - got);
    if (read == 0) return false;
    got += read;
  }
  return true;
}

// Reads a placed block into `buffer`, of the layout's input size, ready to cut, and notes the
// line it ends with in its slot.
inline void ReadPlaced(Slot& slot, char* buffer, const CutInput& input, const Layout& layout) {
  char* data = buffer + layout.carry;
  std::size_t got = 0;
  try {
    if (!ReadFullyAt(input, slot.readFrom, data, slot.readSize, got)) {
      slot.shrank = true;
      throw ports::IoError(ports::kReadBeyondEndOfFile);
    }
    if (slot.placingFailed) std::rethrow_exception(slot.placingFailed);
  } catch (...) {
    slot.readFailed = true;
    slot.lineSeen = LastLineTracker::LastCompleteLine(std::string_view(data, got), slot.lastLine);
    throw;
  }
  std::string_view block(data, got);
  if (const void* mark = std::memchr(data, kEndOfFileMark, got)) {
    block = block.substr(0, static_cast<std::size_t>(static_cast<const char*>(mark) - data));
    slot.endsInput = true;
  }
  slot.block = block;
  slot.lineSeen = LastLineTracker::LastCompleteLine(block, slot.lastLine);
}

}  // namespace extraction::pipeline
