// The loop every mask builder shares, as a function template over the build's compares: each
// build gives only what its instructions find in 64 bytes at a place, and this loop makes masks of
// it, alike for every build. Windows wholly inside the block, nearly all, are taken as they are;
// only the last one or two are cut back to the block's end. Included by the builders' files alone,
// each with a compare type of its own, so that no build's copy stands in for another's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "extraction/block_masks.h"

namespace extraction {

// What a build's compares find in the 64 bytes at a place, whether or not they are the block's.
struct RawWindow {
  std::uint64_t lineFeed;
  std::uint64_t carriageReturn;
  std::uint64_t beforeLineFeed;  // the bytes that a line feed follows
  std::uint64_t prefix;          // candidates of each needle; none for one never found
  std::uint64_t suffix;
};

// `compare(at)` gives the RawWindow of the 64 bytes at `at`, reading no further than 128 bytes
// past them.
template <typename Compare>
inline void BuildWindows(std::string_view block, std::size_t first, std::size_t count,
                         const Compare& compare, WindowMasks* masks) {
  const char* data = block.data();
  const std::size_t size = block.size();
  // Windows whose bytes and the byte after them all lie in the block.
  const std::size_t whole = size == 0 ? 0 : (size - 1) / kMaskWindow;
  const std::size_t end = first + count;
  std::size_t w = first;
  for (; w < end && w < whole; ++w) {
    const RawWindow raw = compare(data + w * kMaskWindow);
    // A CR just before a line feed belongs to the line end.
    const std::uint64_t lone = raw.carriageReturn & ~raw.beforeLineFeed;
    masks[w - first] = {raw.lineFeed, lone, raw.prefix | lone, raw.suffix | lone};
  }
  for (; w < end; ++w) {
    const std::size_t base = w * kMaskWindow;
    // What lies past the block's end is no part of it.
    const std::uint64_t valid =
        size - base >= kMaskWindow ? ~std::uint64_t{0} : (std::uint64_t{1} << (size - base)) - 1;
    const RawWindow raw = compare(data + base);
    const std::uint64_t lineFeed = raw.lineFeed & valid;
    const std::uint64_t lone = raw.carriageReturn & valid & ~(lineFeed >> 1);
    masks[w - first] = {lineFeed, lone, (raw.prefix & valid) | lone, (raw.suffix & valid) | lone};
  }
}

}  // namespace extraction
