// Compiled for processors with AVX2 and BMI only; chosen where the processor says it has them.
#include "extraction/short_line_cut.h"

namespace extraction {

namespace {

struct Avx2Build {};

}  // namespace

std::size_t CutShortLinesAvx2(BlockCutter& cutter, std::string_view block, char* out) {
  return ShortLineCut<Avx2Build>::Cut(cutter, block, out);
}

}  // namespace extraction
