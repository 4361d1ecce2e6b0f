// Compiled for processors with AVX-512 BW and VBMI2, BMI and POPCNT only; chosen where the
// processor says it has them. The same cut as the AVX2 build's, its copies made in whole 64-byte
// registers.
#include <immintrin.h>

#include "extraction/short_line_cut.h"

namespace extraction {

namespace {

struct Avx512Build {
  static std::size_t TrailingZeros(std::uint64_t word) {
#if defined(__x86_64__)
    return _tzcnt_u64(word);
#else
    const auto low = static_cast<std::uint32_t>(word);
    return low != 0 ? _tzcnt_u32(low) : 32 + _tzcnt_u32(static_cast<std::uint32_t>(word >> 32));
#endif
  }
  static void Copy128(char* to, const char* from) {
    _mm512_storeu_si512(to, _mm512_loadu_si512(from));
    _mm512_storeu_si512(to + 64, _mm512_loadu_si512(from + 64));
  }
};

}  // namespace

std::size_t CutShortLinesAvx512(BlockCutter& cutter, std::string_view block, char* out) {
  return ShortLineCut<Avx512Build>::Cut(cutter, block, out);
}

// 64 bytes at a time, their lone CRs squeezed out in a register.
std::size_t DropLoneCarriageReturnsAvx512(std::string_view rest, char* to) {
  const char* from = rest.data();
  const std::size_t size = rest.size();
  const __m512i carriageReturns = _mm512_set1_epi8('\r');
  const __m512i lineFeeds = _mm512_set1_epi8('\n');
  char* const start = to;
  std::size_t base = 0;
  // Windows whose next byte still belongs to `rest`.
  for (; base + kMaskWindow < size; base += kMaskWindow) {
    const __m512i bytes = _mm512_loadu_si512(from + base);
    const __mmask64 lone = _mm512_cmpeq_epi8_mask(bytes, carriageReturns) &
                           ~_mm512_cmpeq_epi8_mask(_mm512_loadu_si512(from + base + 1), lineFeeds);
    _mm512_storeu_si512(to, _mm512_maskz_compress_epi8(~lone, bytes));
    to += kMaskWindow - static_cast<std::size_t>(__builtin_popcountll(lone));
  }
  // The last: bytes past `rest` are none of it, and nothing follows its last byte.
  const std::size_t bytes = size - base;
  const std::uint64_t valid =
      bytes >= kMaskWindow ? ~std::uint64_t{0} : (std::uint64_t{1} << bytes) - 1;
  const __m512i last = _mm512_loadu_si512(from + base);
  const std::uint64_t beforeLineFeed =
      _mm512_cmpeq_epi8_mask(_mm512_loadu_si512(from + base + 1), lineFeeds) & (valid >> 1);
  const std::uint64_t kept =
      valid & ~(_mm512_cmpeq_epi8_mask(last, carriageReturns) & ~beforeLineFeed);
  _mm512_storeu_si512(to, _mm512_maskz_compress_epi8(kept, last));
  to += static_cast<std::size_t>(__builtin_popcountll(kept));
  return static_cast<std::size_t>(to - start);
}

}  // namespace extraction
