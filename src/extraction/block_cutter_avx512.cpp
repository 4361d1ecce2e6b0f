// Compiled for processors with AVX-512 BW, BMI and POPCNT only; chosen where the processor says it
// has them. The same cut as the AVX2 build's, its copies made in whole 64-byte registers.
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

}  // namespace extraction
