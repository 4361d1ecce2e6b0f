// Compiled for processors with AVX-512 BW and VBMI2, BMI and POPCNT only; chosen where the
// processor says it has them. The same cut as the AVX2 build's, its copies made in whole 64-byte
// registers.
#include <immintrin.h>

#include "extraction/bmi_counts.h"
#include "extraction/short_line_cut.h"

namespace extraction {

namespace {

struct Avx512Build : BmiCounts {
  static void Copy128(char* to, const char* from) {
    _mm512_storeu_si512(to, _mm512_loadu_si512(from));
    _mm512_storeu_si512(to + 64, _mm512_loadu_si512(from + 64));
  }

  static constexpr bool kCutsLinesWithoutPrefix = true;
  static char* CutLinesWithoutPrefix(const char* data, std::size_t begin, std::size_t last,
                                     std::string_view suffix, LineEndBytes ending, char* out);
};

// `a + b + carry`, and its carry out.
inline std::uint64_t AddWithCarry(std::uint64_t a, std::uint64_t b, unsigned char& carry) {
#if defined(__x86_64__)
  unsigned long long sum = 0;
  carry = _addcarry_u64(carry, a, b, &sum);
  return sum;
#else
  const std::uint64_t partial = a + b;
  const std::uint64_t sum = partial + carry;
  carry = static_cast<unsigned char>((partial < a) | (sum < partial));
  return sum;
#endif
}

// `a - b - borrow`, and its borrow out.
inline std::uint64_t SubtractWithBorrow(std::uint64_t a, std::uint64_t b, unsigned char& borrow) {
#if defined(__x86_64__)
  unsigned long long difference = 0;
  borrow = _subborrow_u64(borrow, a, b, &difference);
  return difference;
#else
  const std::uint64_t partial = a - b;
  const std::uint64_t difference = partial - borrow;
  borrow = static_cast<unsigned char>((a < b) | (partial < borrow));
  return difference;
#endif
}

// Lines that hold no candidate of the prefix and no CR that no line feed follows: each one's cut
// runs from its start to its first suffix, or to its end. That is found for 64 bytes of lines at
// once: where the lines start, where each one's cut stops (its first suffix, the CR of its CR LF
// or its bare line feed) as the carry of one addition across the words, the bytes in between as
// one subtraction, and those bytes and each CR LF are squeezed out in a register. A bare line feed
// is the one place where bytes are added (a CR before it), and is written on its own.
char* Avx512Build::CutLinesWithoutPrefix(const char* data, std::size_t begin, std::size_t last,
                                         std::string_view suffix, LineEndBytes ending, char* out) {
  const bool crLf = ending.size == 2;
  const __m512i lineFeeds = _mm512_set1_epi8('\n');
  const __m512i carriageReturns = _mm512_set1_epi8('\r');
  __m512i suffixBytes[16];  // the short-line cut takes needles of up to 16 bytes
  for (std::size_t i = 0; i < suffix.size(); ++i) suffixBytes[i] = _mm512_set1_epi8(suffix[i]);
  const std::size_t firstWindow = begin / kMaskWindow;
  const std::size_t lastWindow = last / kMaskWindow;
  unsigned char carry = 0;   // of the addition that finds where each cut stops
  unsigned char borrow = 0;  // of the subtraction that marks the cuts' bytes
  std::uint64_t startsNext = std::uint64_t{1} << (begin % kMaskWindow);  // a line starts there
  std::uint64_t carriageReturnBefore = 0;  // the byte before the window is a CR
  for (std::size_t w = firstWindow; w <= lastWindow; ++w) {
    const char* at = data + w * kMaskWindow;
    // The window's bytes from `begin` on and up to `last`.
    const std::uint64_t from =
        w == firstWindow ? ~std::uint64_t{0} << (begin % kMaskWindow) : ~std::uint64_t{0};
    const std::uint64_t upTo = w == lastWindow
                                   ? ~std::uint64_t{0} >> (kMaskWindow - 1 - last % kMaskWindow)
                                   : ~std::uint64_t{0};
    const std::uint64_t inside = from & upTo;
    const __m512i bytes = _mm512_loadu_si512(at);
    const std::uint64_t lineFeed = _mm512_cmpeq_epi8_mask(bytes, lineFeeds) & inside;
    const std::uint64_t carriageReturn = _mm512_cmpeq_epi8_mask(bytes, carriageReturns);
    // The byte after the window, where it is one of the lines'.
    const std::uint64_t lineFeedAfter = w < lastWindow && at[kMaskWindow] == '\n';
    const std::uint64_t lineEndCarriageReturn =
        carriageReturn & ((lineFeed >> 1) | (lineFeedAfter << 63)) & inside;
    const std::uint64_t bareLineFeed = lineFeed & ~((carriageReturn << 1) | carriageReturnBefore);
    carriageReturnBefore = carriageReturn >> 63;
    std::uint64_t suffixAt = 0;
    if (!suffix.empty()) {
      __mmask64 found = _mm512_cmpeq_epi8_mask(bytes, suffixBytes[0]);
      for (std::size_t i = 1; i < suffix.size(); ++i) {
        found = _mm512_mask_cmpeq_epi8_mask(found, _mm512_loadu_si512(at + i), suffixBytes[i]);
      }
      suffixAt = found & inside;
    }
    const std::uint64_t starts = (startsNext | (lineFeed << 1)) & inside;
    startsNext = lineFeed >> 63;
    const std::uint64_t stops = suffixAt | lineEndCarriageReturn | bareLineFeed;
    // Each start's carry runs through the bytes that are no stop and sets the first that is.
    const std::uint64_t cutEnds = AddWithCarry(starts, ~stops, carry) & stops;
    const std::uint64_t cut = SubtractWithBorrow(cutEnds, starts, borrow);
    if (!crLf) {
      // LF alone: every line end is its line feed.
      const std::uint64_t keep = (cut | lineFeed) & inside;
      _mm512_storeu_si512(out, _mm512_maskz_compress_epi8(keep, bytes));
      out += __builtin_popcountll(keep);
      continue;
    }
    std::uint64_t keep = (cut | lineEndCarriageReturn | (lineFeed & ~bareLineFeed)) & inside;
    std::uint64_t bare = bareLineFeed;
    while (bare != 0) {
      // Up to the bare line feed, then the CR LF it stands for.
      const std::uint64_t before = (bare & (0 - bare)) - 1;
      _mm512_storeu_si512(out, _mm512_maskz_compress_epi8(keep & before, bytes));
      out += __builtin_popcountll(keep & before);
      std::memcpy(out, "\r\n", 2);
      out += 2;
      keep &= ~before;
      bare &= bare - 1;
    }
    _mm512_storeu_si512(out, _mm512_maskz_compress_epi8(keep, bytes));
    out += __builtin_popcountll(keep);
  }
  return out;
}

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
