// Compiled for processors with AVX-512 BW only; called only where the processor says it has it.
// One compare of 64 bytes gives a window's mask at once, left in a mask register.
#include <immintrin.h>

#include "extraction/block_masks.h"
#include "extraction/mask_windows.h"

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
    return _mm512_mask_cmpeq_epi8_mask(_mm512_cmpeq_epi8_mask(bytes, first) & keep, probed, probe);
  }

  __m512i first;
  __m512i probe;
  std::size_t offset;
  std::uint64_t keep;
};

struct Avx512Compare {
  Avx512Compare(const NeedleProbe& prefix, const NeedleProbe& suffix)
      : prefixProbe(prefix), suffixProbe(suffix) {}

  RawWindow operator()(const char* at) const {
    const __m512i lineFeeds = _mm512_set1_epi8('\n');
    const __m512i bytes = _mm512_loadu_si512(at);
    return {_mm512_cmpeq_epi8_mask(bytes, lineFeeds),
            _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('\r')),
            _mm512_cmpeq_epi8_mask(_mm512_loadu_si512(at + 1), lineFeeds),
            prefixProbe.Candidates(at, bytes), suffixProbe.Candidates(at, bytes)};
  }

  Probe prefixProbe;
  Probe suffixProbe;
};

}  // namespace

void BuildMasksAvx512(std::string_view block, std::size_t first, std::size_t count,
                      const NeedleProbe& prefix, const NeedleProbe& suffix, WindowMasks* masks) {
  BuildWindows(block, first, count, Avx512Compare(prefix, suffix), masks);
}

}  // namespace extraction
