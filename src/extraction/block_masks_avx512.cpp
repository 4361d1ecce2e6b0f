// Compiled for processors with AVX-512 BW only; called only where the processor says it has it.
// One compare of 64 bytes gives a window's mask at once.
#include <immintrin.h>

#include "extraction/block_masks.h"

namespace extraction {

namespace {

// A needle's two bytes, compared to a window at once; settled once per call, as the AVX2 build's.
struct Probe {
  explicit Probe(const NeedleProbe& needle)
      : first(_mm512_set1_epi8(needle.first)),
        probe(_mm512_set1_epi8(needle.probe)),
        offset(needle.probeOffset),
        keep(needle.findable ? ~std::uint64_t{0} : 0) {}

  std::uint64_t Candidates(const char* at, __m512i bytes) const {
    const __m512i probed = _mm512_loadu_si512(at + offset);
    return _mm512_mask_cmpeq_epi8_mask(_mm512_cmpeq_epi8_mask(bytes, first), probed, probe) & keep;
  }

  __m512i first;
  __m512i probe;
  std::size_t offset;
  std::uint64_t keep;
};

}  // namespace

void BuildMasksAvx512(std::string_view block, std::size_t first, std::size_t count,
                      const NeedleProbe& prefix, const NeedleProbe& suffix, WindowMasks* masks) {
  const char* data = block.data();
  const std::size_t size = block.size();
  const __m512i lineFeeds = _mm512_set1_epi8('\n');
  const __m512i carriageReturns = _mm512_set1_epi8('\r');
  const Probe prefixProbe(prefix);
  const Probe suffixProbe(suffix);
  for (std::size_t w = 0; w < count; ++w) {
    const std::size_t base = (first + w) * kMaskWindow;
    const char* at = data + base;
    const std::uint64_t valid =
        size - base >= kMaskWindow ? ~std::uint64_t{0} : (std::uint64_t{1} << (size - base)) - 1;
    const __m512i bytes = _mm512_loadu_si512(at);
    const std::uint64_t lineFeed = _mm512_cmpeq_epi8_mask(bytes, lineFeeds) & valid;
    const std::uint64_t nextIsLineFeed = base + kMaskWindow < size && at[kMaskWindow] == '\n';
    const std::uint64_t carriageReturn = _mm512_cmpeq_epi8_mask(bytes, carriageReturns) & valid;
    const std::uint64_t lone = carriageReturn & ~((lineFeed >> 1) | (nextIsLineFeed << 63));
    masks[w].lineFeed = lineFeed;
    masks[w].loneCarriageReturn = lone;
    masks[w].prefix = (prefixProbe.Candidates(at, bytes) & valid) | lone;
    masks[w].suffix = (suffixProbe.Candidates(at, bytes) & valid) | lone;
  }
}

}  // namespace extraction
