// The hot loop of BlockCutter, for needles of up to 16 bytes, as a class template over the
// instructions it is built for: block_cutter.cpp builds it for every processor of its kind, and
// block_cutter_avx2.cpp for those with AVX2 and BMI, where a count of trailing zeros, a shift by a
// variable amount and a copy of 32 bytes take one instruction each. Every helper is a member, so
// that each build keeps a copy of its own, and none built for the wider set stands in for the
// other's. For the same reason no algorithm of the standard library is called here, whose one
// copy, where a build does not inline it, may come from either file; std::countr_zero tests for
// zero before it counts, so that either copy counts alike on every processor. Included by those two
// files alone.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "extraction/block_cutter.h"
#include "extraction/block_masks.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define VOT_SSE2 1
#endif

namespace extraction {

// `Build` names the build: a type of the including file's own.
template <typename Build>
class ShortLineCut {
 public:
  static std::size_t Cut(BlockCutter& cutter, std::string_view block, char* out);

 private:
  // Windows past the one a line starts in whose masks its fast cut may read: its end is looked
  // for in the next two, its cut may start as far as the third, and the suffix is looked for two
  // past that.
  static constexpr std::size_t kLookAhead = 5;
  // What FirstMark gives for a mark beyond a line's first window and the two after it: a line
  // that ends there is cut alone.
  static constexpr std::size_t kFastReach = 3 * kMaskWindow;
  // Lines of a block holding a CR that no line feed follows which are cut alone before the rest
  // of the block is copied without those CRs.
  static constexpr std::size_t kLoneLinesBeforeCopy = 16;

  // `ifTrue` or `ifFalse` by arithmetic, which a compiler does not turn back into a branch: for a
  // choice that goes either way as often, as whether a line holds the suffix.
  static std::size_t Select(bool condition, std::size_t ifTrue, std::size_t ifFalse) {
    return ifFalse ^ ((ifTrue ^ ifFalse) & (std::size_t{0} - condition));
  }

  static std::size_t TrailingZeros(std::uint64_t word) {
    return static_cast<unsigned>(std::countr_zero(word));
  }

  // The first mark at or after a line's start, as an offset from the start of the line's window:
  // `here` holds the marks of that window from the line's start on, `next` and `after` those of
  // the two windows after it. kFastReach when there is none that near. Without branches: whether
  // a line ends, or holds a candidate, in the window it starts in goes either way as often, and a
  // wrong guess costs more than the three counts. A count of no mark is 64, the window's width,
  // which carries on into the next.
  static std::size_t FirstMark(std::uint64_t here, std::uint64_t next, std::uint64_t after) {
    const std::size_t beyondNext = Select(next == 0, TrailingZeros(after), 0);
    return TrailingZeros(here) + Select(here == 0, TrailingZeros(next) + beyondNext, 0);
  }

  // The first mark of `Field` at or after `from`, looked for as FirstMark does.
  template <std::uint64_t WindowMasks::*Field>
  static std::size_t NextMark(const WindowMasks* masks, std::size_t firstWindow, std::size_t from) {
    const std::size_t window = from / kMaskWindow;
    const WindowMasks* at = masks + (window - firstWindow);
    const std::uint64_t fromStart = ~std::uint64_t{0} << (from % kMaskWindow);
    return window * kMaskWindow + FirstMark(at[0].*Field & fromStart, at[1].*Field, at[2].*Field);
  }

  // A needle compared to the bytes at a place in one vector compare, with the needle held in a
  // register for the whole block; the block may be read that far past its end. A needle that is
  // never found never compares equal. Without vectors, the compare of two words.
  class Needle {
   public:
#if VOT_SSE2
    explicit Needle(const BlockCutter::Needle& needle)
        : length_(needle.bytes.size()),
          bytes_(_mm_loadu_si128(reinterpret_cast<const __m128i*>(needle.padded))),
          wanted_(!needle.probe.findable ? 0x10000u : (1u << length_) - 1) {}
#else
    explicit Needle(const BlockCutter::Needle& needle)
        : length_(needle.bytes.size()), needle_(needle) {}
#endif

    std::size_t length() const { return length_; }

    bool MatchesAt(const char* at) const {
#if VOT_SSE2
      const __m128i text = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
      const auto equal = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(text, bytes_)));
      return (equal & wanted_) == wanted_;
#else
      return needle_.probe.findable & BlockCutter::Matches(needle_, at);
#endif
    }

   private:
    std::size_t length_;
#if VOT_SSE2
    __m128i bytes_;
    unsigned wanted_;  // the compare's bits that must be set: one per byte of the needle
#else
    const BlockCutter::Needle& needle_;
#endif
  };
};

// Each line's end, first prefix candidate and first suffix candidate are read off the masks of the
// window it starts in and the two after it. A line whose candidates are true ones, nearly every
// line, is then cut with no further search and one copy of a fixed size (a longer cut in two). Any
// other line is cut alone: one longer than those windows reach, one whose first candidate is
// false, and one that holds a CR other than its line end, which the masks mark as a candidate of
// both needles.
template <typename Build>
std::size_t ShortLineCut<Build>::Cut(BlockCutter& cutter, std::string_view block, char* out) {
  const char* data = block.data();
  const std::size_t size = block.size();
  const std::size_t windows = (size + kMaskWindow - 1) / kMaskWindow;
  const Needle prefix(cutter.prefix_);
  const Needle suffix(cutter.suffix_);
  char* written = out;

  constexpr std::size_t kMasks = BlockCutter::kWindowsAtOnce + kLookAhead;
  WindowMasks masks[kMasks];
  std::size_t firstWindow = 0;
  auto buildMasks = [&] {
    const std::size_t count = windows - firstWindow < kMasks ? windows - firstWindow : kMasks;
    cutter.buildMasks_(block, firstWindow, count, cutter.prefix_.probe, cutter.suffix_.probe,
                       masks);
    for (std::size_t i = count; i < kMasks; ++i) masks[i] = WindowMasks{};
    // The block's end ends its last line, whether or not a line feed is there.
    const std::size_t endWindow = size / kMaskWindow - firstWindow;
    if (endWindow < kMasks) {
      masks[endWindow].lineFeed |= std::uint64_t{1} << (size % kMaskWindow);
    }
  };
  buildMasks();

  std::size_t lineStart = 0;
  std::size_t linesWithLoneCarriageReturns = 0;
  while (lineStart < size) {
    const std::size_t window = lineStart / kMaskWindow;
    if (window - firstWindow >= BlockCutter::kWindowsAtOnce) {
      firstWindow = window;
      buildMasks();
    }
    const WindowMasks* at = masks + (window - firstWindow);
    const std::uint64_t fromStart = ~std::uint64_t{0} << (lineStart % kMaskWindow);
    const std::size_t base = window * kMaskWindow;
    const std::size_t endOffset =
        FirstMark(at[0].lineFeed & fromStart, at[1].lineFeed, at[2].lineFeed);
    const std::size_t lineEnd = base + endOffset;
    const std::size_t prefixAt =
        base + FirstMark(at[0].prefix & fromStart, at[1].prefix, at[2].prefix);
    // Compared even when there is no candidate, so that nothing branches on it: the place then
    // lies no more than three windows past the start of the line's window, and the 16 bytes
    // compared there are within kReadPast of the block's end.
    const bool prefixCandidate = prefixAt < lineEnd;
    const bool prefixMatches = prefix.MatchesAt(data + prefixAt);
    const bool hasPrefix =
        prefixCandidate & (prefixAt + prefix.length() <= lineEnd) & prefixMatches;
    const std::size_t cutStart = Select(hasPrefix, prefixAt + prefix.length(), lineStart);
    // Looked for from the line's start, which does not wait for the prefix, and again from the
    // cut's start only where a candidate lies before it.
    std::size_t suffixAt = base + FirstMark(at[0].suffix & fromStart, at[1].suffix, at[2].suffix);
    if (suffixAt < cutStart) {
      // No further than the line's end, to be compared where the first search could look.
      const std::size_t next = NextMark<&WindowMasks::suffix>(masks, firstWindow, cutStart);
      suffixAt = next < lineEnd ? next : lineEnd;
    }
    const bool suffixCandidate = suffixAt < lineEnd;
    const bool suffixMatches = suffix.MatchesAt(data + suffixAt);
    const bool hasSuffix =
        suffixCandidate & (suffixAt + suffix.length() <= lineEnd) & suffixMatches;
    if ((endOffset >= kFastReach) | (prefixCandidate != hasPrefix) |
        (suffixCandidate != hasSuffix)) {
      // Lines that hold a CR no line feed follows, once they are common, keep the rest of the
      // block on this cut with those CRs dropped from it; the copy costs more than a few such
      // lines cut alone.
      const std::size_t loneAt = FirstMark(at[0].loneCarriageReturn & fromStart,
                                           at[1].loneCarriageReturn, at[2].loneCarriageReturn);
      if (loneAt < endOffset && ++linesWithLoneCarriageReturns == kLoneLinesBeforeCopy &&
          !cutter.cuttingCompacted_) {
        written += cutter.CutWithoutLoneCarriageReturns(block.substr(lineStart), written);
        break;
      }
      char* after = written;  // kept apart, so that `written` can stay in a register
      lineStart = cutter.CutLineAlone(block, lineStart, after);
      written = after;
      continue;
    }
    // An empty line has no CR to drop: it looks at its own line feed, which is no CR either.
    const std::size_t end = lineEnd - (data[lineEnd - (lineEnd > lineStart)] == '\r');
    const std::size_t cutEnd = Select(hasSuffix, suffixAt, end);
    const std::size_t length = cutEnd - cutStart;
    // Nearly every cut fits a fixed copy of 128 bytes, which may overwrite up to kWritePast bytes
    // past it: cheaper than to guess whether it needs one copy of 64 or two.
    std::memcpy(written, data + cutStart, 128);
    if (length > 128) std::memcpy(written + 128, data + cutStart + 128, length - 128);
    written += length;
    std::memcpy(written, BlockCutter::kLineEnd.data(), BlockCutter::kLineEnd.size());
    written += BlockCutter::kLineEnd.size();
    lineStart = lineEnd + 1;
  }
  return static_cast<std::size_t>(written - out);
}

}  // namespace extraction
