// Compiled for processors with AVX2 only; called only where the processor says it has it.
#include <immintrin.h>

#include "extraction/block_masks.h"
#include "extraction/mask_windows.h"

namespace extraction {

namespace {

inline std::uint64_t Bits(__m256i low, __m256i high) {
  auto lowBits = static_cast<std::uint32_t>(_mm256_movemask_epi8(low));
  auto highBits = static_cast<std::uint32_t>(_mm256_movemask_epi8(high));
  return std::uint64_t{lowBits} | (std::uint64_t{highBits} << 32);
}

// A needle's two bytes, compared to 64 bytes at once and combined before they leave the vector
// registers. Everything that depends only on the needle is settled once per call, not per window:
// a probe at offset 0 compares the first byte twice, which changes nothing, and an unfindable
// needle is compared all the same and its marks dropped.
struct Probe {
  explicit Probe(const NeedleProbe& needle)
      : first(_mm256_set1_epi8(needle.first)),
        probe(_mm256_set1_epi8(needle.probe)),
        offset(needle.probeOffset),
        keep(needle.findable ? ~std::uint64_t{0} : 0) {}

  std::uint64_t Candidates(const char* at, __m256i low, __m256i high) const {
    const __m256i probeLow = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + offset));
    const __m256i probeHigh =
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + offset + 32));
    return Bits(_mm256_and_si256(_mm256_cmpeq_epi8(low, first), _mm256_cmpeq_epi8(probeLow, probe)),
                _mm256_and_si256(_mm256_cmpeq_epi8(high, first),
                                 _mm256_cmpeq_epi8(probeHigh, probe))) &
           keep;
  }

  __m256i first;
  __m256i probe;
  std::size_t offset;
  std::uint64_t keep;
};

struct Avx2Compare {
  Avx2Compare(const NeedleProbe& prefix, const NeedleProbe& suffix)
      : prefixProbe(prefix), suffixProbe(suffix) {}

  RawWindow operator()(const char* at) const {
    const __m256i lineFeeds = _mm256_set1_epi8('\n');
    const __m256i carriageReturns = _mm256_set1_epi8('\r');
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 32));
    const std::uint64_t lineFeed =
        Bits(_mm256_cmpeq_epi8(low, lineFeeds), _mm256_cmpeq_epi8(high, lineFeeds));
    const std::uint64_t nextIsLineFeed = at[kMaskWindow] == '\n';
    return {lineFeed,
            Bits(_mm256_cmpeq_epi8(low, carriageReturns), _mm256_cmpeq_epi8(high, carriageReturns)),
            (lineFeed >> 1) | (nextIsLineFeed << 63), prefixProbe.Candidates(at, low, high),
            suffixProbe.Candidates(at, low, high)};
  }

  Probe prefixProbe;
  Probe suffixProbe;
};

}  // namespace

void BuildMasksAvx2(std::string_view block, std::size_t first, std::size_t count,
                    const NeedleProbe& prefix, const NeedleProbe& suffix, WindowMasks* masks) {
  BuildWindows(block, first, count, Avx2Compare(prefix, suffix), masks);
}

}  // namespace extraction
