/*
 * Marks the line feeds, CRs and possible needle starts of 64-byte windows as bit masks, and picks
 * at run time which builder does so. PortableCompare reads one window through Equal64 and
 * Candidates, and BuildWindows is handed it to fill the masks. The choice falls from AVX-512 to
 * AVX2 to portable, by what was built in and what the processor reports.
 */
#include "extraction/block_masks.h"

#include "extraction/mask_windows.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define VOT_SSE2 1
#endif

namespace extraction {

#if defined(VOT_AVX512_BUILDER)
void BuildMasksAvx512(std::string_view block, std::size_t first, std::size_t count,
                      const NeedleProbe& prefix, const NeedleProbe& suffix, WindowMasks* masks);
#endif
#if defined(VOT_AVX2_BUILDER)
void BuildMasksAvx2(std::string_view block, std::size_t first, std::size_t count,
                    const NeedleProbe& prefix, const NeedleProbe& suffix, WindowMasks* masks);
#endif

namespace {

#if VOT_SSE2
// Bit i of the result stands for at[i]. Each part yields 16 bits, so a match at byte 37 is bit 5
// of part 2 and lands on bit 5 + 32.
inline std::uint64_t Equal64(const char* at, char c) {
  const __m128i wanted = _mm_set1_epi8(c);
  std::uint64_t mask = 0;
  for (int part = 0; part < 4; ++part) {
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16 * part));
    auto bits = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, wanted)));
    mask |= std::uint64_t{bits} << (16 * part);
  }
  return mask;
}
#else
inline std::uint64_t Equal64(const char* at, char c) {
  std::uint64_t mask = 0;
  for (unsigned i = 0; i < kMaskWindow; ++i) mask |= std::uint64_t{at[i] == c} << i;
  return mask;
}
#endif

// A set bit is a possible start, not a match: only two of the needle's bytes are compared. With
// probeOffset at most 63, the furthest byte read is at + 126.
inline std::uint64_t Candidates(const char* at, const NeedleProbe& needle) {
  if (!needle.findable) return 0;
  std::uint64_t mask = Equal64(at, needle.first);
  if (needle.probeOffset != 0) mask &= Equal64(at + needle.probeOffset, needle.probe);
  return mask;
}

struct PortableCompare {
  RawWindow operator()(const char* at) const {
    const std::uint64_t lineFeed = Equal64(at, '\n');
    // The shift below leaves bit 63 empty, so it is filled from the first byte after the window. A
    // line feed at byte 10 sets bit 9; one at byte 64 sets bit 63.
    const std::uint64_t nextIsLineFeed = at[kMaskWindow] == '\n';
    return {lineFeed, Equal64(at, '\r'), (lineFeed >> 1) | (nextIsLineFeed << 63),
            Candidates(at, prefix), Candidates(at, suffix)};
  }

  const NeedleProbe& prefix;
  const NeedleProbe& suffix;
};

void BuildMasksPortable(std::string_view block, std::size_t first, std::size_t count,
                        const NeedleProbe& prefix, const NeedleProbe& suffix, WindowMasks* masks) {
  BuildWindows(block, first, count, PortableCompare{prefix, suffix}, masks);
}

}  // namespace

BuildMasksFunction PortableMaskBuilder() { return BuildMasksPortable; }

BuildMasksFunction Avx2MaskBuilder() {
#if defined(VOT_AVX2_BUILDER)
  if (__builtin_cpu_supports("avx2")) return BuildMasksAvx2;
#endif
  return BuildMasksPortable;
}

BuildMasksFunction ChooseMaskBuilder() {
#if defined(VOT_AVX512_BUILDER)
  if (__builtin_cpu_supports("avx512bw")) return BuildMasksAvx512;
#endif
  return Avx2MaskBuilder();
}

}  // namespace extraction
