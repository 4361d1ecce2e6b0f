#include "extraction/block_cutter.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define VOT_SSE2 1
#endif

namespace extraction {

namespace {

constexpr std::size_t kWindowsAtOnce = 64;  // masks of 4 KiB kept in the first-level cache
constexpr std::string_view kLineEnd = "\r\n";

}  // namespace

BlockCutter::Needle BlockCutter::NeedleFor(std::string_view bytes) {
  Needle needle;
  needle.bytes = bytes;
  std::memcpy(needle.padded, bytes.data(), std::min(bytes.size(), sizeof needle.padded));
  const std::size_t length = bytes.size();
  const std::uint64_t all = ~std::uint64_t{0};
  needle.wordMask[0] = length >= 8 ? all : (std::uint64_t{1} << (8 * length)) - 1;
  needle.wordMask[1] = length >= 16  ? all
                       : length <= 8 ? 0
                                     : (std::uint64_t{1} << (8 * (length - 8))) - 1;
  // No line holds LF, CR (dropped) or byte 26 (the input ends there).
  needle.probe.findable =
      !bytes.empty() && bytes.find_first_of("\n\r\x1a") == std::string_view::npos;
  if (!needle.probe.findable) return needle;
  needle.probe.first = bytes.front();
  needle.probe.probeOffset = std::min<std::size_t>(bytes.size() - 1, 63);
  needle.probe.probe = bytes[needle.probe.probeOffset];
  return needle;
}

// Needles of up to 16 bytes, the usual, are compared as two words without a call; the block may
// be read that far past its end.
bool BlockCutter::Matches(const Needle& needle, const char* at) {
  const std::size_t length = needle.bytes.size();
  if (length > sizeof needle.padded) return std::memcmp(at, needle.bytes.data(), length) == 0;
  std::uint64_t text[2];
  std::uint64_t wanted[2];
  std::memcpy(text, at, sizeof text);
  std::memcpy(wanted, needle.padded, sizeof wanted);
  return (((text[0] ^ wanted[0]) & needle.wordMask[0]) |
          ((text[1] ^ wanted[1]) & needle.wordMask[1])) == 0;
}

BlockCutter::BlockCutter(const TemplateParts& parts)
    : parts_(parts),
      buildMasks_(ChooseMaskBuilder()),
      prefix_(NeedleFor(parts.prefix)),
      suffix_(NeedleFor(parts.suffix)) {}

std::size_t BlockCutter::Cut(std::string_view block, char* out) {
  if (prefix_.bytes.size() <= sizeof prefix_.padded &&
      suffix_.bytes.size() <= sizeof suffix_.padded) {
    return CutShortLines(block, out);
  }
  return CutByEvents(block, out);
}

// Apart from the hot loop, which it would only crowd.
std::string_view BlockCutter::CutByRule(std::string_view line) {
  compacted_.resize(line.size());
  char* to = compacted_.data();
  while (!line.empty()) {
    const void* found = std::memchr(line.data(), '\r', line.size());
    const std::size_t kept =
        found ? static_cast<std::size_t>(static_cast<const char*>(found) - line.data())
              : line.size();
    std::memcpy(to, line.data(), kept);
    to += kept;
    line.remove_prefix(std::min(kept + 1, line.size()));
  }
  compacted_.resize(static_cast<std::size_t>(to - compacted_.data()));
  return TrimLine(compacted_, parts_);
}

namespace {

// Windows past the one a line starts in whose masks its fast cut may read: its end is looked for in
// the next two, its cut may start as far as the third, and the suffix is looked for two past that.
constexpr std::size_t kLookAhead = 5;
// What FirstMark gives for a mark beyond a line's first window and the two after it: a line that
// ends there is cut alone.
constexpr std::size_t kFastReach = 3 * kMaskWindow;

// `ifTrue` or `ifFalse` by arithmetic, which a compiler does not turn back into a branch: for a
// choice that goes either way as often, as whether a line holds the suffix.
inline std::size_t Select(bool condition, std::size_t ifTrue, std::size_t ifFalse) {
  return ifFalse ^ ((ifTrue ^ ifFalse) & (std::size_t{0} - condition));
}

inline std::size_t TrailingZeros(std::uint64_t word) {
  return static_cast<unsigned>(std::countr_zero(word));
}

// The first mark at or after a line's start, as an offset from the start of the line's window:
// `here` holds the marks of that window from the line's start on, `next` and `after` those of the
// two windows after it. kFastReach when there is none that near.
// Without branches: whether a line ends, or holds a candidate, in the window it starts in goes
// either way as often, and a wrong guess costs more than the three counts. A count of no mark is
// 64, the window's width, which carries on into the next.
inline std::size_t FirstMark(std::uint64_t here, std::uint64_t next, std::uint64_t after) {
  const std::size_t beyondNext = Select(next == 0, TrailingZeros(after), 0);
  return TrailingZeros(here) + Select(here == 0, TrailingZeros(next) + beyondNext, 0);
}

// The first mark of `Field` at or after `from`, looked for as FirstMark does.
template <std::uint64_t WindowMasks::*Field>
std::size_t NextMark(const WindowMasks* masks, std::size_t firstWindow, std::size_t from) {
  const std::size_t window = from / kMaskWindow;
  const WindowMasks* at = masks + (window - firstWindow);
  const std::uint64_t fromStart = ~std::uint64_t{0} << (from % kMaskWindow);
  return window * kMaskWindow + FirstMark(at[0].*Field & fromStart, at[1].*Field, at[2].*Field);
}

}  // namespace

// A needle of up to 16 bytes compared to the bytes at a place in one vector compare, with the
// needle held in a register for the whole block; the block may be read that far past its end. A
// needle that is never found never compares equal. Without vectors, the compare of two words.
class BlockCutter::ShortNeedle {
 public:
#if VOT_SSE2
  explicit ShortNeedle(const Needle& needle)
      : length_(needle.bytes.size()),
        bytes_(_mm_loadu_si128(reinterpret_cast<const __m128i*>(needle.padded))),
        wanted_(!needle.probe.findable ? 0x10000u : (1u << length_) - 1) {}
#else
  explicit ShortNeedle(const Needle& needle) : length_(needle.bytes.size()), needle_(needle) {}
#endif

  std::size_t length() const { return length_; }

  bool MatchesAt(const char* at) const {
#if VOT_SSE2
    const __m128i text = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const auto equal = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(text, bytes_)));
    return (equal & wanted_) == wanted_;
#else
    return needle_.probe.findable & Matches(needle_, at);
#endif
  }

 private:
  std::size_t length_;
#if VOT_SSE2
  __m128i bytes_;
  unsigned wanted_;  // the compare's bits that must be set: one per byte of the needle
#else
  const Needle& needle_;
#endif
};

// Each line's end, first prefix candidate and first suffix candidate are read off the masks of the
// window it starts in and the two after it. A line whose candidates are true ones, nearly every
// line, is then cut with no further search and one or two copies of a fixed size. Any other line is
// cut alone: one longer than those windows reach, one whose first candidate is false, and one that
// holds a CR other than its line end, which the masks mark as a candidate of both needles.
std::size_t BlockCutter::CutShortLines(std::string_view block, char* out) {
  const char* data = block.data();
  const std::size_t size = block.size();
  const std::size_t windows = (size + kMaskWindow - 1) / kMaskWindow;
  const ShortNeedle prefix(prefix_);
  const ShortNeedle suffix(suffix_);
  char* written = out;

  WindowMasks masks[kWindowsAtOnce + kLookAhead];
  std::size_t firstWindow = 0;
  auto buildMasks = [&] {
    const std::size_t count = std::min(kWindowsAtOnce + kLookAhead, windows - firstWindow);
    buildMasks_(block, firstWindow, count, prefix_.probe, suffix_.probe, masks);
    std::fill(masks + count, std::end(masks), WindowMasks{});
    // The block's end ends its last line, whether or not a line feed is there.
    const std::size_t endWindow = size / kMaskWindow - firstWindow;
    if (endWindow < std::size(masks)) {
      masks[endWindow].lineFeed |= std::uint64_t{1} << (size % kMaskWindow);
    }
  };
  buildMasks();

  std::size_t lineStart = 0;
  while (lineStart < size) {
    const std::size_t window = lineStart / kMaskWindow;
    if (window - firstWindow >= kWindowsAtOnce) {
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
    const bool hasPrefix = prefixCandidate & (prefixAt + prefix.length() <= lineEnd) &
                           prefix.MatchesAt(data + prefixAt);
    const std::size_t cutStart = hasPrefix ? prefixAt + prefix.length() : lineStart;
    // Looked for from the line's start, which does not wait for the prefix, and again from the
    // cut's start only where a candidate lies before it.
    std::size_t suffixAt = base + FirstMark(at[0].suffix & fromStart, at[1].suffix, at[2].suffix);
    if (suffixAt < cutStart) {
      // No further than the line's end, to be compared where the first search could look.
      suffixAt = std::min(NextMark<&WindowMasks::suffix>(masks, firstWindow, cutStart), lineEnd);
    }
    const bool suffixCandidate = suffixAt < lineEnd;
    const bool hasSuffix = suffixCandidate & (suffixAt + suffix.length() <= lineEnd) &
                           suffix.MatchesAt(data + suffixAt);
    if ((endOffset >= kFastReach) | (prefixCandidate != hasPrefix) |
        (suffixCandidate != hasSuffix)) {
      char* after = written;  // kept apart, so that `written` can stay in a register
      lineStart = CutLineAlone(block, lineStart, after);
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
    std::memcpy(written, kLineEnd.data(), kLineEnd.size());
    written += kLineEnd.size();
    lineStart = lineEnd + 1;
  }
  return static_cast<std::size_t>(written - out);
}

// Cuts the line at `lineStart`, its end found by a scan, by the rule. Returns where the next line
// starts.
std::size_t BlockCutter::CutLineAlone(std::string_view block, std::size_t lineStart,
                                      char*& written) {
  const char* data = block.data();
  std::size_t lineEnd = block.size();
  if (const void* found = std::memchr(data + lineStart, '\n', block.size() - lineStart)) {
    lineEnd = static_cast<std::size_t>(static_cast<const char*>(found) - data);
  }
  std::string_view line(data + lineStart, lineEnd - lineStart);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  const std::string_view cut =
      line.find('\r') == std::string_view::npos
          ? TrimLine(line, parts_)
          : CutByRule(std::string_view(data + lineStart, lineEnd - lineStart));
  std::memcpy(written, cut.data(), cut.size());
  written += cut.size();
  std::memcpy(written, kLineEnd.data(), kLineEnd.size());
  written += kLineEnd.size();
  return lineEnd + 1;
}

std::size_t BlockCutter::CutByEvents(std::string_view block, char* out) {
  const char* data = block.data();
  const std::size_t size = block.size();
  char* written = out;
  const std::size_t prefixLength = prefix_.bytes.size();
  constexpr std::size_t kNone = std::string_view::npos;

  enum class Phase { kPrefix, kSuffix, kDone };
  std::size_t lineStart = 0;
  Phase phase = Phase::kPrefix;
  std::size_t cutStart = 0;
  std::size_t cutEnd = 0;
  std::size_t earlySuffix = kNone;  // the first suffix in the whole line, for a line without prefix
  bool byRule = false;              // the line is cut by TrimLine once its end is known
  std::size_t charged = 0;

  auto matches = [&](const Needle& needle, std::size_t at) {
    const std::size_t length = needle.bytes.size();
    if (at + length <= size && Matches(needle, data + at)) return true;
    // Compares that fail are charged in full; a line where they come to more than the line is
    // long goes to the rule, whose search is linear however the bytes repeat.
    charged += length;
    if (charged > 2 * (at - lineStart) + 4 * length + 64) byRule = true;
    return false;
  };
  auto endLine = [&](std::size_t lineEnd) {
    std::string_view cut;
    if (byRule) {
      cut = CutByRule(std::string_view(data + lineStart, lineEnd - lineStart));
    } else {
      std::size_t end = lineEnd;
      if (end > lineStart && data[end - 1] == '\r') --end;
      if (phase == Phase::kPrefix) {
        cut = std::string_view(data + lineStart,
                               (earlySuffix != kNone ? earlySuffix : end) - lineStart);
      } else {
        cut = std::string_view(data + cutStart, (phase == Phase::kDone ? cutEnd : end) - cutStart);
      }
    }
    if (byRule) {
      std::memcpy(written, cut.data(), cut.size());
    } else {
      // In words, overwriting a little past the cut: the block may be read past its end too.
      for (std::size_t done = 0; done < cut.size(); done += 16) {
        std::memcpy(written + done, cut.data() + done, 16);
      }
    }
    written += cut.size();
    std::memcpy(written, kLineEnd.data(), kLineEnd.size());
    written += kLineEnd.size();
    lineStart = lineEnd + 1;
    phase = Phase::kPrefix;
    earlySuffix = kNone;
    byRule = false;
    charged = 0;
  };

  WindowMasks masks[kWindowsAtOnce];
  const std::size_t windows = (size + kMaskWindow - 1) / kMaskWindow;
  for (std::size_t first = 0; first < windows; first += kWindowsAtOnce) {
    const std::size_t count = std::min(kWindowsAtOnce, windows - first);
    buildMasks_(block, first, count, prefix_.probe, suffix_.probe, masks);
    for (std::size_t w = 0; w < count; ++w) {
      const std::size_t base = (first + w) * kMaskWindow;
      std::uint64_t lineFeed = masks[w].lineFeed;
      std::uint64_t lone = masks[w].loneCarriageReturn;
      std::uint64_t prefix = masks[w].prefix;
      std::uint64_t suffix = masks[w].suffix;
      for (;;) {
        std::uint64_t wanted = lineFeed | lone;
        if (!byRule) {
          if (phase == Phase::kPrefix) {
            wanted |= prefix | (earlySuffix == kNone ? suffix : 0);
          } else if (phase == Phase::kSuffix) {
            wanted |= suffix;
          }
        }
        if (wanted == 0) break;
        const int bit = std::countr_zero(wanted);
        const std::uint64_t here = std::uint64_t{1} << bit;
        const std::size_t at = base + static_cast<std::size_t>(bit);
        if (lineFeed & here) {
          endLine(at);
        } else {
          if (lone & here) byRule = true;
          if (!byRule && (prefix & here) && phase == Phase::kPrefix && matches(prefix_, at)) {
            phase = Phase::kSuffix;
            cutStart = at + prefixLength;
          }
          if (!byRule && (suffix & here)) {
            // The suffix is looked for only after the prefix, or in the whole line without one.
            if (phase == Phase::kSuffix) {
              if (at >= cutStart && matches(suffix_, at)) {
                phase = Phase::kDone;
                cutEnd = at;
              }
            } else if (phase == Phase::kPrefix && earlySuffix == kNone && matches(suffix_, at)) {
              earlySuffix = at;
            }
          }
        }
        // Everything up to here is dealt with.
        const std::uint64_t rest = bit == 63 ? 0 : ~((here << 1) - 1);
        lineFeed &= rest;
        lone &= rest;
        prefix &= rest;
        suffix &= rest;
      }
    }
  }
  if (lineStart < size) endLine(size);
  return static_cast<std::size_t>(written - out);
}

}  // namespace extraction
