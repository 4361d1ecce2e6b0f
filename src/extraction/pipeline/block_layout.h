// How the input is laid out in memory: blocks of whole lines, with room before each for the start
// of a line carried over from the block before, and the sizes every mechanism of the pipeline
// reads and writes in.
#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>

#include "extraction/block_cutter.h"
#include "extraction/chunk_buffer.h"

namespace extraction::pipeline {

constexpr std::size_t kBlockSize = std::size_t{1} << 20;
// A line up to this long is carried into the next block; a longer one is cut piece by piece.
constexpr std::size_t kCarryLimit = std::size_t{64} << 10;
constexpr std::size_t kPage = ChunkBuffer::kAlignment;
// How much of a block's end is read first to find its last line end.
constexpr std::size_t kLineEndProbe = 4096;
// A line too long for a block is read on in pieces this long, which the several passes over each
// find in the second-level cache.
constexpr std::size_t kLongLinePiece = std::size_t{128} << 10;

struct Layout {
  std::size_t block;
  std::size_t carry;

  // Room for a carried line, a block read, and what the cutter reads past its end.
  std::size_t InputSize() const { return carry + block + BlockCutter::kReadPast; }
  std::size_t OutputSize() const { return 2 * (carry + block) + 2 + BlockCutter::kWritePast; }
};

// An input that fits in one block is read into a buffer of its own size.
inline Layout LayoutFor(const std::optional<unsigned long long>& length) {
  if (length && *length <= kBlockSize) {
    std::size_t block = (static_cast<std::size_t>(*length) / kPage + 1) * kPage;
    return {block, std::min(block, kCarryLimit)};
  }
  return {kBlockSize, kCarryLimit};
}

}  // namespace extraction::pipeline
