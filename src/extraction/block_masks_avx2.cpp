// Compiled for processors with AVX2 only; called only where the processor says it has it.
#include <immintrin.h>

#include "extraction/block_masks.h"

namespace extraction {

namespace {

inline std::uint64_t Equal64(const char* at, __m256i wanted) {
  __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
  __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 32));
  auto lowBits = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, wanted)));
  auto highBits = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, wanted)));
  return std::uint64_t{lowBits} | (std::uint64_t{highBits} << 32);
}

inline std::uint64_t Candidates(const char* at, const NeedleProbe& needle) {
  if (!needle.findable) return 0;
  std::uint64_t mask = Equal64(at, _mm256_set1_epi8(needle.first));
  if (needle.probeOffset != 0) {
    mask &= Equal64(at + needle.probeOffset, _mm256_set1_epi8(needle.probe));
  }
  return mask;
}

}  // namespace

void BuildMasksAvx2(std::string_view block, std::size_t first, std::size_t count,
                    const NeedleProbe& prefix, const NeedleProbe& suffix, WindowMasks* masks) {
  const char* data = block.data();
  const std::size_t size = block.size();
  const __m256i lineFeeds = _mm256_set1_epi8('\n');
  const __m256i carriageReturns = _mm256_set1_epi8('\r');
  for (std::size_t w = 0; w < count; ++w) {
    const std::size_t base = (first + w) * kMaskWindow;
    const char* at = data + base;
    const std::uint64_t valid =
        size - base >= kMaskWindow ? ~std::uint64_t{0} : (std::uint64_t{1} << (size - base)) - 1;
    const std::uint64_t lineFeed = Equal64(at, lineFeeds) & valid;
    const std::uint64_t nextIsLineFeed = base + kMaskWindow < size && at[kMaskWindow] == '\n';
    const std::uint64_t carriageReturn = Equal64(at, carriageReturns) & valid;
    masks[w].lineFeed = lineFeed;
    masks[w].loneCarriageReturn = carriageReturn & ~((lineFeed >> 1) | (nextIsLineFeed << 63));
    masks[w].prefix = Candidates(at, prefix) & valid;
    masks[w].suffix = Candidates(at, suffix) & valid;
  }
}

}  // namespace extraction
