// One block's place in memory on its way from the reader to the writer, reused once written.
#pragma once

#include <cstddef>
#include <exception>
#include <string>
#include <string_view>

#include "extraction/chunk_buffer.h"
#include "extraction/pipeline/block_layout.h"

namespace extraction::pipeline {

// What a slot holds of one block, all of it reset at once when the slot is reused.
struct SlotState {
  unsigned long long index = 0;  // its place among the blocks of the input
  std::string_view block;
  std::size_t outputSize = 0;
  bool precut = false;
  bool done = false;
  std::exception_ptr error;
  // A placed block: where it begins in the input and how long it is.
  unsigned long long readFrom = 0;
  std::size_t readSize = 0;
  // Why the reader could not find the block's end: the block fails so once it is read.
  std::exception_ptr placingFailed;
  bool readFailed = false;   // `error` is the input's
  bool shrank = false;       // the input ended before its length counted
  bool endsInput = false;    // a byte 26 in the block ends the input
  bool writeFailed = false;  // `error` is the result's
  // `lastLine` holds the start of the last complete line up to the block's end, or up to its
  // failure, if any.
  bool lineSeen = false;
};

// One block on its way from the reader to the writer: whole lines to cut, or output the reader
// has cut itself (pieces of a long line). A block of a file is only placed by the reader, and read
// by the thread that cuts it.
struct Slot : SlotState {
  explicit Slot(const Layout& layout) : input(layout.InputSize()), output(layout.OutputSize()) {}

  // The buffers, and the line's room, are kept.
  void Clear() { static_cast<SlotState&>(*this) = SlotState{}; }

  ChunkBuffer input;
  ChunkBuffer output;
  std::string lastLine;
};

}  // namespace extraction::pipeline
