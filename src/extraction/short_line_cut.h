// The hot loop of BlockCutter, for needles of up to 16 bytes, as a class template over the
// instructions it is built for: block_cutter.cpp builds it for every processor of its kind, and
// block_cutter_avx2.cpp for those with AVX2 and BMI, where a count of trailing zeros, a shift by a
// variable amount and a copy of 32 bytes take one instruction each (processors with AVX-512 BW
// and VBMI2 cut whole stretches at once instead: block_cutter_avx512.cpp). `Build`, a type of the
// including file's own, gives what each build does its own way: TrailingZeros(word), 64 for a
// word of no bit, PopCount(word) and Copy128(to, from). Every helper is a member, so that each
// build keeps a copy of its own, and none built for a wider set stands in for another's. For the
// same reason no algorithm of the standard library is called here that the wider builds call too,
// whose one copy, where a build does not inline it, may come from any of the files. Included by
// those two files alone.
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
  // How far past a line's start its fast cut looks: a line at least this long is cut alone.
  static constexpr std::size_t kFastReach = 2 * kMaskWindow;
  // Windows past the one a line starts in whose masks its fast cut may read: its cut may start as
  // far as the third, and the suffix is looked for two past that.
  static constexpr std::size_t kLookAhead = 5;
  // Lines of a block holding a CR that no line feed follows which are cut alone before the rest
  // of the block is copied without those CRs, and the share of the lines so far they must be at
  // least (one in kLoneShare): a line cut alone costs about as much as copying that many.
  static constexpr std::size_t kLoneLinesBeforeCopy = 16;
  static constexpr std::size_t kLoneShare = 16;
  // The most line starts ListLineStarts writes past the last one.
  static constexpr std::size_t kMostListedAtOnce = 8;

  // Lists where the lines start that follow the line feeds of `windows` windows, those of the
  // first only where `firstLineFeeds` has a bit, as places counted from the first window's start,
  // and returns the end of the list. A few entries of a window are written at once, whether or
  // not they are there, and the rest as many at a time, so that nothing branches on how many
  // there are; up to kAtOnce entries past the list's end are overwritten.
  template <std::size_t kAtOnce>
  static std::uint16_t* ListLineStarts(const WindowMasks* masks, std::size_t windows,
                                       std::uint64_t firstLineFeeds, std::uint16_t* next) {
    for (std::size_t w = 0; w < windows; ++w) {
      std::uint64_t lineFeed = masks[w].lineFeed & (w == 0 ? firstLineFeeds : ~std::uint64_t{0});
      const std::size_t found = Build::PopCount(lineFeed);
      const std::size_t afterOffset = w * kMaskWindow + 1;
      std::size_t done = 0;
      do {
        for (std::size_t k = 0; k < kAtOnce; ++k) {
          next[done + k] = static_cast<std::uint16_t>(afterOffset + TrailingZerosOfAny(lineFeed));
          lineFeed &= lineFeed - 1;
        }
        done += kAtOnce;
      } while (done < found);
      next += found;
    }
    return next;
  }

  // `ifTrue` or `ifFalse` by arithmetic, which a compiler does not turn back into a branch: for a
  // choice that goes either way as often, as whether a line holds the suffix.
  static std::size_t Select(bool condition, std::size_t ifTrue, std::size_t ifFalse) {
    return ifFalse ^ ((ifTrue ^ ifFalse) & (std::size_t{0} - condition));
  }

  // 64 for a word of no bit.
  static std::size_t TrailingZeros(std::uint64_t word) { return Build::TrailingZeros(word); }

  // For a word of some bit.
  static std::size_t LeadingZeros(std::uint64_t word) {
    return static_cast<unsigned>(__builtin_clzll(word));
  }

  // The same for a word where a count of no bit may be anything: it need not be tested for.
  static std::size_t TrailingZerosOfAny(std::uint64_t word) {
    return Build::TrailingZeros(word | std::uint64_t{1} << 63);
  }

  // The 64 bits of the marks `low` and then `high` from bit `shift` (below 64) of `low` on.
  static std::uint64_t Funnel(std::uint64_t low, std::uint64_t high, std::size_t shift) {
    return (low >> shift) | ((high << 1) << (kMaskWindow - 1 - shift));
  }

  // The first mark of `Field` at or after `place`, counted from there: kFastReach where there is
  // none in the kFastReach bytes from there on. Without branches: whether a line ends, or holds a
  // candidate, in its first 64 bytes goes either way as often, and a wrong guess costs more than
  // the two counts.
  template <std::uint64_t WindowMasks::*Field>
  static std::size_t MarkFrom(const WindowMasks* masks, std::size_t place) {
    const WindowMasks* at = masks + place / kMaskWindow;
    const std::size_t shift = place % kMaskWindow;
    const std::size_t near = TrailingZeros(Funnel(at[0].*Field, at[1].*Field, shift));
    const std::size_t far = TrailingZeros(Funnel(at[1].*Field, at[2].*Field, shift));
    // A count of no mark is 64, the only count with bit 6 set.
    return near + ((std::size_t{0} - (near >> 6)) & far);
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

// The masks are built for a stretch of windows at a time, and the line ends of the stretch are
// listed first, so that each line's start and end are read from the list instead of waiting on the
// line before it: lines are then cut independently of one another, as fast as the processor can
// overlap them. Each line's first prefix candidate and first suffix candidate are read off the
// masks of the kFastReach bytes from its start. A line whose candidates are true ones, nearly
// every line, is then cut with no further search and one copy of a fixed size. Any other line is
// cut alone: one that long or longer, one whose first candidate is false, and one that holds a CR
// other than its line end, which the masks mark as a candidate of both needles.
template <typename Build>
std::size_t ShortLineCut<Build>::Cut(BlockCutter& cutter, std::string_view block, char* out) {
  const char* data = block.data();
  const std::size_t size = block.size();
  if (size == 0) return 0;
  const std::size_t windows = (size + kMaskWindow - 1) / kMaskWindow;
  const Needle prefix(cutter.prefix_);
  const Needle suffix(cutter.suffix_);
  const LineEndBytes ending = cutter.lineEnd_;
  char* written = out;

  constexpr std::size_t kMasks = BlockCutter::kWindowsAtOnce + kLookAhead;
  WindowMasks masks[kMasks];
  // Where each line of the stretch starts, from the start of its first window on: the first entry
  // is where the stretch's first line starts, each further one just past a line feed.
  std::uint16_t starts[1 + BlockCutter::kWindowsAtOnce * kMaskWindow + kMostListedAtOnce];
  // The block's end ends its last line, whether or not a line feed is there.
  const bool endsUnterminated = data[size - 1] != '\n';

  std::size_t lineStart = 0;
  // An empty first line, cut here, so that every line end has a byte before it.
  if (data[0] == '\n') {
    std::memcpy(written, ending.bytes, sizeof ending.bytes);
    written += ending.size;
    lineStart = 1;
  }
  std::size_t linesWithLoneCarriageReturns = 0;
  std::size_t linesBefore = 0;  // the lines of the stretches before this one
  std::size_t linesPerWindow = 1;
  while (lineStart < size) {
    const std::size_t firstWindow = lineStart / kMaskWindow;
    const std::size_t stretchBase = firstWindow * kMaskWindow;
    const std::size_t built = windows - firstWindow < kMasks ? windows - firstWindow : kMasks;
    cutter.buildMasks_(block, firstWindow, built, cutter.prefix_.probe, cutter.suffix_.probe,
                       masks);
    for (std::size_t i = built; i < kMasks; ++i) masks[i] = WindowMasks{};
    const std::size_t endWindow = size / kMaskWindow - firstWindow;
    if (endsUnterminated && endWindow < kMasks) {
      masks[endWindow].lineFeed |= std::uint64_t{1} << (size % kMaskWindow);
    }

    // The stretch's lines are those that end in its first kWindowsAtOnce windows; a line that
    // ends past them starts the next stretch.
    const std::size_t listed =
        endWindow < BlockCutter::kWindowsAtOnce ? endWindow + 1 : BlockCutter::kWindowsAtOnce;
    const std::uint64_t firstLineFeeds = ~std::uint64_t{0} << (lineStart % kMaskWindow);
    starts[0] = static_cast<std::uint16_t>(lineStart - stretchBase);
    // As many entries at once as the stretch before had lines in a window.
    std::uint16_t* next =
        linesPerWindow <= 1   ? ListLineStarts<2>(masks, listed, firstLineFeeds, starts + 1)
        : linesPerWindow <= 3 ? ListLineStarts<4>(masks, listed, firstLineFeeds, starts + 1)
                              : ListLineStarts<8>(masks, listed, firstLineFeeds, starts + 1);
    const auto lines = static_cast<std::size_t>(next - (starts + 1));
    if (lines == 0) {
      // A line longer than the whole stretch.
      written = cutter.CutLineAlone(block, lineStart, written, lineStart);
      continue;
    }

    // Places from here on are counted from the stretch's start, where its masks start too.
    const char* stretch = data + stretchBase;
    for (std::size_t line = 0; line < lines; ++line) {
      const std::size_t start = starts[line];
      const std::size_t lineEnd = starts[line + 1] - 1u;
      const std::size_t prefixAt = start + MarkFrom<&WindowMasks::prefix>(masks, start);
      // Compared even when there is no candidate, so that nothing branches on it: the place then
      // lies kFastReach past the line's start, and the 16 bytes compared there are within
      // kReadPast of the block's end.
      const bool prefixCandidate = prefixAt < lineEnd;
      const bool prefixMatches = prefix.MatchesAt(stretch + prefixAt);
      const bool hasPrefix = (prefixAt + prefix.length() <= lineEnd) & prefixMatches;
      const std::size_t cutStart = Select(hasPrefix, prefixAt + prefix.length(), start);
      // Looked for from the line's start, which does not wait for the prefix, and again from the
      // cut's start only where a candidate lies before it.
      std::size_t suffixAt = start + MarkFrom<&WindowMasks::suffix>(masks, start);
      if (suffixAt < cutStart) {
        // No further than the line's end, to be compared where the first search could look.
        const std::size_t further = cutStart + MarkFrom<&WindowMasks::suffix>(masks, cutStart);
        suffixAt = further < lineEnd ? further : lineEnd;
      }
      const bool suffixCandidate = suffixAt < lineEnd;
      const bool suffixMatches = suffix.MatchesAt(stretch + suffixAt);
      const bool hasSuffix = (suffixAt + suffix.length() <= lineEnd) & suffixMatches;
      if ((lineEnd - start >= kFastReach) | (prefixCandidate != hasPrefix) |
          (suffixCandidate != hasSuffix)) {
        // Lines that hold a CR no line feed follows, once they are common, keep the rest of the
        // block on this cut with those CRs dropped from it; the copy costs more than a few such
        // lines cut alone.
        const std::size_t loneAt = start + MarkFrom<&WindowMasks::loneCarriageReturn>(masks, start);
        if (loneAt < lineEnd && ++linesWithLoneCarriageReturns >= kLoneLinesBeforeCopy &&
            linesWithLoneCarriageReturns * kLoneShare >= linesBefore + line &&
            !cutter.cuttingCompacted_) {
          written +=
              cutter.CutWithoutLoneCarriageReturns(block.substr(stretchBase + start), written);
          return static_cast<std::size_t>(written - out);
        }
        std::size_t nextLine = 0;
        written = cutter.CutLineAlone(block, stretchBase + start, written, nextLine);
        continue;
      }
      // An empty line has no CR to drop: it looks at the line feed before it, which is no CR
      // either.
      const std::size_t end = lineEnd - (data[stretchBase + lineEnd - 1] == '\r');
      const std::size_t cutEnd = Select(hasSuffix, suffixAt, end);
      const std::size_t length = cutEnd - cutStart;
      // A line this short fits a fixed copy of kFastReach bytes, which may overwrite up to
      // kWritePast bytes past it: cheaper than to guess whether it needs one copy of 64 or two.
      static_assert(kFastReach == 128 && BlockCutter::kWritePast >= kFastReach);
      Build::Copy128(written, stretch + cutStart);
      written += length;
      std::memcpy(written, ending.bytes, sizeof ending.bytes);
      written += ending.size;
    }
    lineStart = stretchBase + starts[lines];
    linesBefore += lines;
    linesPerWindow = lines / listed;
  }
  return static_cast<std::size_t>(written - out);
}

}  // namespace extraction
