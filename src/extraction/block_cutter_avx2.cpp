// Compiled for processors with AVX2, BMI and POPCNT only; chosen where the processor says it
// has them.
#include <immintrin.h>

#include "extraction/bmi_counts.h"
#include "extraction/short_line_cut.h"

namespace extraction {

namespace {

struct Avx2Build : BmiCounts {
  static void Copy128(char* to, const char* from) {
    for (int part = 0; part < 4; ++part) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + 32 * part),
                          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + 32 * part)));
    }
  }
};

}  // namespace

std::size_t CutShortLinesAvx2(BlockCutter& cutter, std::string_view block, char* out) {
  return ShortLineCut<Avx2Build>::Cut(cutter, block, out);
}

}  // namespace extraction
