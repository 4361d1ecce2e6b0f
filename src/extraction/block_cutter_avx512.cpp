// Compiled for processors with AVX-512 BW and VBMI2, BMI and POPCNT only; chosen where the
// processor says it has them. Cuts every line of a stretch at once, from masks of 64 bytes that
// carries run across instead of one line after another:
//
// - The stretch is copied without its CRs that no line feed follows, squeezed out in a register;
//   most windows hold none and are copied whole. Every CR left then ends a line.
// - Where a line's cut starts: after its first prefix, or, where it holds none, at its start. One
//   addition across the words carries each line's start to the first prefix end or line feed
//   after it; the line feeds it reaches end lines without a prefix, whose starts are then picked
//   from the starts of the window by the same rank among the line feeds (pext and pdep), and from
//   the last one before the window for the line that began there.
// - Where it stops: at the first suffix at or after its start, or at its line end, by the same
//   addition from the cut's starts; the bytes in between, by one subtraction.
// - Those bytes and each line end are squeezed out of the window in a register and stored whole.
//   A bare line feed is the one place where a byte is added (a CR before it, for CR LF), and is
//   written on its own.
//
// A needle's starts are tested at every byte at once: the window's bytes at each offset up to the
// longer needle's length are loaded once for both, each compared to its needle's byte by XOR and
// folded into one register (vpternlog), and the places where that is zero are the starts.
#include <immintrin.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "extraction/block_cutter.h"

namespace extraction {

namespace {

// Stretches of at most this many bytes of whole lines: the stretch, its copy without lone CRs and
// its masks are read again by the later passes, from the first- or second-level cache.
constexpr std::size_t kStretch = std::size_t{16} << 10;

// What the cut needs of each window: where cuts start, where they may stop, and its line ends.
struct CutMasks {
  std::uint64_t cutStart;
  std::uint64_t stops;
  std::uint64_t lineFeed;
  std::uint64_t carriageReturn;
};

// Each byte of a needle, in every byte of a register; none for a needle never found.
struct NeedleBytes {
  explicit NeedleBytes(const std::string_view bytes, bool findable)
      : length(findable ? bytes.size() : 0) {
    for (std::size_t i = 0; i < length; ++i) each[i] = _mm512_set1_epi8(bytes[i]);
  }
  __m512i each[16];  // the cut takes needles of up to 16 bytes
  std::size_t length;
};

// `a + b + carry`, and its carry out. On x86-64 in three instructions with the carry kept in a
// byte register: GCC stores each sum of the intrinsic to memory as well.
inline std::uint64_t AddWithCarry(std::uint64_t a, std::uint64_t b, unsigned char& carry) {
#if defined(__x86_64__)
  asm("addb $0xff, %[carry]\n\tadcq %[b], %[a]\n\tsetc %[carry]"
      : [a] "+r"(a), [carry] "+q"(carry)
      : [b] "r"(b)
      : "cc");
  return a;
#else
  const std::uint64_t partial = a + b;
  const std::uint64_t sum = partial + carry;
  carry = static_cast<unsigned char>((partial < a) | (sum < partial));
  return sum;
#endif
}

// `a - b - borrow`, and its borrow out, the same way.
inline std::uint64_t SubtractWithBorrow(std::uint64_t a, std::uint64_t b, unsigned char& borrow) {
#if defined(__x86_64__)
  asm("addb $0xff, %[borrow]\n\tsbbq %[b], %[a]\n\tsetc %[borrow]"
      : [a] "+r"(a), [borrow] "+q"(borrow)
      : [b] "r"(b)
      : "cc");
  return a;
#else
  const std::uint64_t partial = a - b;
  const std::uint64_t difference = partial - borrow;
  borrow = static_cast<unsigned char>((a < b) | (partial < borrow));
  return difference;
#endif
}

#if defined(__x86_64__)
inline std::uint64_t Extract(std::uint64_t bits, std::uint64_t mask) {
  return _pext_u64(bits, mask);
}
inline std::uint64_t Deposit(std::uint64_t bits, std::uint64_t mask) {
  return _pdep_u64(bits, mask);
}
#else
inline std::uint64_t Extract(std::uint64_t bits, std::uint64_t mask) {
  return _pext_u32(static_cast<std::uint32_t>(bits), static_cast<std::uint32_t>(mask)) |
         std::uint64_t{_pext_u32(static_cast<std::uint32_t>(bits >> 32),
                                 static_cast<std::uint32_t>(mask >> 32))}
             << __builtin_popcount(static_cast<std::uint32_t>(mask));
}
inline std::uint64_t Deposit(std::uint64_t bits, std::uint64_t mask) {
  const auto low = static_cast<std::uint32_t>(mask);
  return _pdep_u32(static_cast<std::uint32_t>(bits), low) |
         std::uint64_t{_pdep_u32(static_cast<std::uint32_t>(bits >> __builtin_popcount(low)),
                                 static_cast<std::uint32_t>(mask >> 32))}
             << 32;
}
#endif

// A needle's length where the cut is built for lengths up to kMostBuiltLength, or kAnyLength:
// then read from its NeedleBytes.
constexpr std::size_t kMostBuiltLength = 8;
constexpr std::size_t kAnyLength = 17;

// Where `needle`, of `kLength` bytes, starts in the window whose bytes at offsets 0, 1, ... are
// `at`: the offsets past its length are not looked at.
template <std::size_t kLength>
inline std::uint64_t StartsOf(const __m512i* at, const NeedleBytes& needle) {
  // acc | (byte ^ wanted): a byte of acc stays zero only while every byte compared equal.
  constexpr int kOrOfXor = 0xF6;
  __m512i acc = _mm512_setzero_si512();
  if constexpr (kLength == 0) {
    return 0;
  } else if constexpr (kLength != kAnyLength) {
    for (std::size_t i = 0; i < kLength; ++i) {
      acc = _mm512_ternarylogic_epi64(acc, at[i], needle.each[i], kOrOfXor);
    }
    return _mm512_testn_epi8_mask(acc, acc);
  } else {
    // Falls through from the needle's last byte to its first.
    switch (needle.length) {
#define VOT_FOLD(i)                                                        \
  case (i) + 1:                                                            \
    acc = _mm512_ternarylogic_epi64(acc, at[i], needle.each[i], kOrOfXor); \
    [[fallthrough]];
      VOT_FOLD(15)
      VOT_FOLD(14)
      VOT_FOLD(13)
      VOT_FOLD(12)
      VOT_FOLD(11)
      VOT_FOLD(10)
      VOT_FOLD(9)
      VOT_FOLD(8)
      VOT_FOLD(7)
      VOT_FOLD(6)
      VOT_FOLD(5)
      VOT_FOLD(4)
      VOT_FOLD(3)
      VOT_FOLD(2)
      VOT_FOLD(1)
#undef VOT_FOLD
      case 1:
        acc = _mm512_ternarylogic_epi64(acc, at[0], needle.each[0], kOrOfXor);
        return _mm512_testn_epi8_mask(acc, acc);
      default:
        return 0;
    }
  }
}

// Where the last line feed of the `size` bytes at `data` is, or null: searched backwards, as the
// last one nearly always lies a line's length from the end.
inline const char* LastLineFeed(const char* data, std::size_t size) {
  const __m512i lineFeeds = _mm512_set1_epi8('\n');
  std::size_t end = size;
  while (end >= kMaskWindow) {
    const std::uint64_t found =
        _mm512_cmpeq_epi8_mask(_mm512_loadu_si512(data + end - kMaskWindow), lineFeeds);
    if (found != 0) return data + end - 1 - __builtin_clzll(found);
    end -= kMaskWindow;
  }
  for (; end > 0; --end) {
    if (data[end - 1] == '\n') return data + end - 1;
  }
  return nullptr;
}

// The highest bit of a word of some bit.
inline std::uint64_t HighestBit(std::uint64_t word) {
  return std::uint64_t{1} << (63 - __builtin_clzll(word));
}

}  // namespace

// A friend of BlockCutter's, for its needles, its line end and the rule's cut of a line alone.
class WideBlockCut {
 public:
  static std::size_t Cut(BlockCutter& cutter, std::string_view block, char* out);

 private:
  using MarkFunction = void (WideBlockCut::*)(std::size_t size);
  using WriteFunction = char* (WideBlockCut::*)(std::size_t size, char* out);
  static constexpr std::size_t kBuiltLengths = kMostBuiltLength + 1;
  using MarkRow = std::array<MarkFunction, kBuiltLengths>;

  explicit WideBlockCut(BlockCutter& cutter)
      : cutter_(cutter),
        prefix_(cutter.prefix_.bytes, cutter.prefix_.probe.findable),
        suffix_(cutter.suffix_.bytes, cutter.suffix_.probe.findable),
        mark_(MarkFor(prefix_.length, suffix_.length)),
        write_(cutter.lineEnd_.size == 2 ? &WideBlockCut::Write<true>
                                         : &WideBlockCut::Write<false>) {}

  // Copies `stretch` to the cutter's clean buffer without its lone CRs; returns its new length.
  std::size_t Clean(std::string_view stretch);
  // The masks of the `size` clean bytes, whole lines, for a prefix and a suffix of the lengths
  // given, each up to kMostBuiltLength, or kAnyLength.
  template <std::size_t kPrefix, std::size_t kSuffix>
  void Mark(std::size_t size);
  // The cut of the `size` clean bytes by their masks, with CR LF line ends or LF alone.
  template <bool kCrLf>
  char* Write(std::size_t size, char* out);

  // Mark for a prefix and a suffix of these lengths.
  static MarkFunction MarkFor(std::size_t prefix, std::size_t suffix);
  template <std::size_t kPrefix, std::size_t... kSuffix>
  static constexpr MarkRow RowOf(std::index_sequence<kSuffix...>) {
    return {&WideBlockCut::Mark<kPrefix, kSuffix>...};
  }
  template <std::size_t... kPrefix>
  static constexpr std::array<MarkRow, kBuiltLengths> TableOf(std::index_sequence<kPrefix...>) {
    return {RowOf<kPrefix>(std::make_index_sequence<kBuiltLengths>())...};
  }

  BlockCutter& cutter_;
  const NeedleBytes prefix_;
  const NeedleBytes suffix_;
  const MarkFunction mark_;
  const WriteFunction write_;
};

WideBlockCut::MarkFunction WideBlockCut::MarkFor(std::size_t prefix, std::size_t suffix) {
  static constexpr std::array<MarkRow, kBuiltLengths> kMarks =
      TableOf(std::make_index_sequence<kBuiltLengths>());
  if (prefix <= kMostBuiltLength && suffix <= kMostBuiltLength) return kMarks[prefix][suffix];
  return &WideBlockCut::Mark<kAnyLength, kAnyLength>;
}

std::size_t WideBlockCut::Clean(std::string_view stretch) {
  const char* from = stretch.data();
  const std::size_t size = stretch.size();
  // Room for the bytes, and for the needles' loads past the last window.
  const std::size_t room = size + 3 * kMaskWindow;
  if (cutter_.compactedBlock_.size() < room) cutter_.compactedBlock_.resize(room);
  char* const start = cutter_.compactedBlock_.data();
  char* to = start;
  const __m512i carriageReturns = _mm512_set1_epi8('\r');
  const __m512i lineFeeds = _mm512_set1_epi8('\n');
  std::size_t base = 0;
  // Windows whose next byte is still the stretch's.
  for (; base + kMaskWindow < size; base += kMaskWindow) {
    const __m512i bytes = _mm512_loadu_si512(from + base);
    const std::uint64_t lone =
        _mm512_cmpeq_epi8_mask(bytes, carriageReturns) &
        ~_mm512_cmpeq_epi8_mask(_mm512_loadu_si512(from + base + 1), lineFeeds);
    if (lone == 0) {
      _mm512_storeu_si512(to, bytes);
      to += kMaskWindow;
    } else {
      _mm512_storeu_si512(to, _mm512_maskz_compress_epi8(~lone, bytes));
      to += kMaskWindow - static_cast<std::size_t>(__builtin_popcountll(lone));
    }
  }
  // The last ends in a line feed, so its last CR is no lone one either.
  const std::size_t bytes = size - base;
  const std::uint64_t valid = ~std::uint64_t{0} >> (kMaskWindow - bytes);
  const __m512i last = _mm512_loadu_si512(from + base);
  const std::uint64_t beforeLineFeed =
      _mm512_cmpeq_epi8_mask(_mm512_loadu_si512(from + base + 1), lineFeeds);
  const std::uint64_t kept =
      valid & ~(_mm512_cmpeq_epi8_mask(last, carriageReturns) & ~beforeLineFeed);
  _mm512_storeu_si512(to, _mm512_maskz_compress_epi8(kept, last));
  to += static_cast<std::size_t>(__builtin_popcountll(kept));
  return static_cast<std::size_t>(to - start);
}

template <std::size_t kPrefix, std::size_t kSuffix>
void WideBlockCut::Mark(std::size_t size) {
  // The window's bytes at each offset that either needle reaches.
  constexpr std::size_t kLoads = kPrefix == kAnyLength || kSuffix == kAnyLength
                                     ? sizeof NeedleBytes::each / sizeof(__m512i)
                                     : std::max(std::max(kPrefix, kSuffix), std::size_t{1});
  const char* const clean = cutter_.compactedBlock_.data();
  const std::size_t windows = (size + kMaskWindow - 1) / kMaskWindow;
  CutMasks* const masks = reinterpret_cast<CutMasks*>(cutter_.cutMasks_.data());
  // Copies of the members, which the compiler then knows no store to the masks changes.
  const NeedleBytes& prefix = prefix_;
  const NeedleBytes& suffix = suffix_;
  const std::size_t prefixLength = kPrefix == kAnyLength ? prefix.length : kPrefix;
  const __m512i lineFeeds = _mm512_set1_epi8('\n');
  const __m512i carriageReturns = _mm512_set1_epi8('\r');
  unsigned char carry = 0;
  std::uint64_t lineFeedBefore = 1;  // the stretch starts a line
  std::uint64_t prefixBefore = 0;    // the starts of the prefix in the window before
  // The line starts of the last window before this one that has any, that window, and its cut
  // starts, held here until no later window can add to them.
  std::uint64_t lastStarts = 1;
  std::size_t lastStartWindow = 0;
  std::uint64_t lastCutStarts = 0;
  // `valid`: the window's bytes that are the stretch's, all but in its last window.
  auto mark = [&](std::size_t w, std::uint64_t valid) __attribute__((always_inline)) {
    const char* at = clean + w * kMaskWindow;
    __m512i bytes[kLoads];
    for (std::size_t i = 0; i < kLoads; ++i) bytes[i] = _mm512_loadu_si512(at + i);
    const std::uint64_t lineFeed = _mm512_cmpeq_epi8_mask(bytes[0], lineFeeds) & valid;
    const std::uint64_t carriageReturn = _mm512_cmpeq_epi8_mask(bytes[0], carriageReturns) & valid;
    const std::uint64_t prefixStart = StartsOf<kPrefix>(bytes, prefix) & valid;
    const std::uint64_t suffixStart = StartsOf<kSuffix>(bytes, suffix) & valid;
    // Where a prefix ends, the cut may start: a prefix of no byte is never found.
    const std::uint64_t prefixEnd =
        (prefixStart << prefixLength) | ((prefixBefore >> 1) >> (63 - prefixLength));
    prefixBefore = prefixStart;
    const std::uint64_t lineStart = (lineFeed << 1) | lineFeedBefore;
    lineFeedBefore = lineFeed >> 63;

    // Each line's first prefix end, or its line feed where it holds none.
    const std::uint64_t firstStops = prefixEnd | lineFeed;
    const std::uint64_t first = AddWithCarry(lineStart, ~firstStops, carry) & firstStops;
    // The lines without a prefix, by their rank among the window's line feeds; the first belongs
    // to a line that began before the window unless one starts at its first byte.
    const std::uint64_t unprefixed = Extract(first & ~prefixEnd, lineFeed);
    const std::uint64_t open = ~lineStart & 1;
    lastCutStarts |= HighestBit(lastStarts) & (0 - (open & unprefixed));
    const std::uint64_t cutStarts = (first & prefixEnd) | Deposit(unprefixed >> open, lineStart);
    // A cut stops at the first suffix at or after its start, or at its line end, which is the CR
    // of a CR LF or a bare line feed: the first of CR and LF.
    masks[w] = {cutStarts, suffixStart | carriageReturn | lineFeed, lineFeed, carriageReturn};
    // Stored every window, without a branch: the last store to a window is the one that counts.
    masks[lastStartWindow].cutStart = lastCutStarts;
    const bool starts = lineStart != 0;
    lastStarts = starts ? lineStart : lastStarts;
    lastStartWindow = starts ? w : lastStartWindow;
    lastCutStarts = starts ? cutStarts : lastCutStarts;
  };
  for (std::size_t w = 0; w + 1 < windows; ++w) mark(w, ~std::uint64_t{0});
  mark(windows - 1, ~std::uint64_t{0} >> (windows * kMaskWindow - size));
  masks[lastStartWindow].cutStart = lastCutStarts;
}

template <bool kCrLf>
char* WideBlockCut::Write(std::size_t size, char* out) {
  const char* clean = cutter_.compactedBlock_.data();
  const std::size_t windows = (size + kMaskWindow - 1) / kMaskWindow;
  const CutMasks* masks = reinterpret_cast<const CutMasks*>(cutter_.cutMasks_.data());
  unsigned char carry = 0;   // of the addition that finds where each cut stops
  unsigned char borrow = 0;  // of the subtraction that marks the cuts' bytes
  std::uint64_t carriageReturnBefore = 0;
  for (std::size_t w = 0; w < windows; ++w) {
    const CutMasks& mask = masks[w];
    const std::uint64_t cutEnd = AddWithCarry(mask.cutStart, ~mask.stops, carry) & mask.stops;
    std::uint64_t keep = SubtractWithBorrow(cutEnd, mask.cutStart, borrow);
    const __m512i bytes = _mm512_loadu_si512(clean + w * kMaskWindow);
    if constexpr (kCrLf) {
      const std::uint64_t carriageReturn = mask.carriageReturn;
      std::uint64_t bare = mask.lineFeed & ~((carriageReturn << 1) | carriageReturnBefore);
      carriageReturnBefore = carriageReturn >> 63;
      keep |= carriageReturn | (mask.lineFeed & ~bare);
      // Rare: a CR LF is the usual line end, and a bare line feed is what adds a byte.
      while (__builtin_expect(bare != 0, 0)) {
        // Up to the bare line feed, then the CR LF it stands for.
        const std::uint64_t before = (bare & (0 - bare)) - 1;
        _mm512_storeu_si512(out, _mm512_maskz_compress_epi8(keep & before, bytes));
        out += __builtin_popcountll(keep & before);
        std::memcpy(out, "\r\n", 2);
        out += 2;
        keep &= ~before;
        bare &= bare - 1;
      }
    } else {
      keep |= mask.lineFeed;
    }
    _mm512_storeu_si512(out, _mm512_maskz_compress_epi8(keep, bytes));
    out += __builtin_popcountll(keep);
  }
  return out;
}

std::size_t WideBlockCut::Cut(BlockCutter& cutter, std::string_view block, char* out) {
  WideBlockCut cut(cutter);
  const char* data = block.data();
  const std::size_t size = block.size();
  char* written = out;
  std::size_t start = 0;
  while (start < size) {
    // Stretches of whole lines of at most kStretch bytes. A line longer than that, or the last
    // one, which the block's end ends, is cut alone by the rule: the stretch's buffers stay that
    // small whatever the lines' lengths.
    const void* lastLineFeed = LastLineFeed(data + start, std::min(size - start, kStretch));
    if (lastLineFeed == nullptr) {
      std::size_t next = 0;
      written = cutter.CutLineAlone(block, start, written, next);
      start = next;
      continue;
    }
    const auto end = static_cast<std::size_t>(static_cast<const char*>(lastLineFeed) - data) + 1;
    const std::size_t clean = cut.Clean(block.substr(start, end - start));
    const std::size_t windows = (clean + kMaskWindow - 1) / kMaskWindow;
    const std::size_t words = windows * sizeof(CutMasks) / sizeof(std::uint64_t);
    if (cutter.cutMasks_.size() < words) cutter.cutMasks_.resize(words);
    (cut.*cut.mark_)(clean);
    written = (cut.*cut.write_)(clean, written);
    start = end;
  }
  return static_cast<std::size_t>(written - out);
}

std::size_t CutBlockAvx512(BlockCutter& cutter, std::string_view block, char* out) {
  return WideBlockCut::Cut(cutter, block, out);
}

}  // namespace extraction
