/*
 * Cuts the text between a prefix and a suffix out of each line of a block. The constructor
 * settles, from the processor's features, which mask builder and which short-line cut are called
 * through function pointers. Cut hands needles of up to 16 bytes to that short-line cut; longer
 * ones go to an event loop that walks bit masks of line feeds, lone CRs and needle candidates in
 * block order. Lines the loop cannot settle cheaply are copied without their CRs and given to
 * TrimLine. The buffers are members reused from call to call, so one cutter can run only one Cut
 * at a time.
 */
#include "extraction/block_cutter.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "extraction/end_of_file_mark.h"
#include "extraction/short_line_cut.h"

namespace extraction {

#if defined(VOT_AVX2_CUTTER)
// Built for instructions the processor may lack, so it must be reached through ShortLineCutFor,
// which asks the processor first.
std::size_t CutShortLinesAvx2(BlockCutter& cutter, std::string_view block, char* out);
#endif
#if defined(VOT_AVX512_CUTTER)
std::size_t CutBlockAvx512(BlockCutter& cutter, std::string_view block, char* out);
#endif

namespace {

// The operations ShortLineCut takes from its build parameter, here in standard C++ so that they
// run on every processor.
struct PortableBuild {
  static std::size_t PopCount(std::uint64_t word) {
    return static_cast<std::size_t>(std::popcount(word));
  }
  static std::size_t TrailingZeros(std::uint64_t word) {
    return static_cast<unsigned>(std::countr_zero(word));
  }
  static void Copy128(char* to, const char* from) { std::memcpy(to, from, 128); }
};

std::size_t CutShortLinesPortable(BlockCutter& cutter, std::string_view block, char* out) {
  return ShortLineCut<PortableBuild>::Cut(cutter, block, out);
}

}  // namespace

BlockCutter::Needle BlockCutter::NeedleFor(std::string_view bytes) {
  Needle needle;
  needle.bytes = bytes;
  std::memcpy(needle.padded, bytes.data(), std::min(bytes.size(), sizeof needle.padded));
  const std::size_t length = bytes.size();
  const std::uint64_t all = ~std::uint64_t{0};
  // A mask keeps the low bytes, which on a little-endian processor are the first in memory: length
  // 3 gives 0xFFFFFF here and 0 in the second word, length 10 gives all ones and then 0xFFFF. The
  // full lengths are set apart because a shift by 64 bits is undefined.
  needle.wordMask[0] = length >= 8 ? all : (std::uint64_t{1} << (8 * length)) - 1;
  needle.wordMask[1] = length >= 16  ? all
                       : length <= 8 ? 0
                                     : (std::uint64_t{1} << (8 * (length - 8))) - 1;
  // No line holds LF, CR (dropped) or byte 26 (the input ends there).
  needle.probe.findable =
      !bytes.empty() && bytes.find_first_of(kBytesNoLineHolds) == std::string_view::npos;
  // An empty needle has no front() and no last byte, so it must return before the probe bytes are
  // read.
  if (!needle.probe.findable) return needle;
  needle.probe.first = bytes.front();
  // The second probed byte is the needle's last, or its 64th at most: a needle of 5 bytes probes
  // offset 4, one of 100 bytes offset 63.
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
  // Loads 16 bytes whatever the needle's length. The XOR below leaves a bit wherever the texts
  // differ, and the masks discard the bytes beyond the needle. The caller checks that the needle
  // itself ends within the block.
  std::memcpy(text, at, sizeof text);
  std::memcpy(wanted, needle.padded, sizeof wanted);
  return (((text[0] ^ wanted[0]) & needle.wordMask[0]) |
          ((text[1] ^ wanted[1]) & needle.wordMask[1])) == 0;
}

BuildMasksFunction BlockCutter::MaskBuilderFor(Instructions instructions) {
  switch (instructions) {
    case Instructions::kWidest:
      return ChooseMaskBuilder();
    case Instructions::kAvx2:
      return Avx2MaskBuilder();
    case Instructions::kPortable:
      break;
  }
  return PortableMaskBuilder();
}

// Tries the builds from widest to narrowest, so kWidest without AVX-512 still gets AVX2, while
// kAvx2 skips the first test. A build left out at compile time drops out of the chain the same
// way.
BlockCutter::CutShortLinesFunction BlockCutter::ShortLineCutFor(Instructions instructions) {
  if (instructions == Instructions::kPortable) return CutShortLinesPortable;
#if defined(VOT_AVX512_CUTTER)
  if (instructions == Instructions::kWidest && __builtin_cpu_supports("avx512bw") &&
      __builtin_cpu_supports("avx512vbmi2") && __builtin_cpu_supports("bmi") &&
      __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt")) {
    return CutBlockAvx512;
  }
#endif
#if defined(VOT_AVX2_CUTTER)
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
      __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt")) {
    return CutShortLinesAvx2;
  }
#endif
  return CutShortLinesPortable;
}

std::string_view BlockCutter::ShortLineBuildName(Instructions instructions) {
  // Names the function really chosen, not the one asked for, so a fallback shows in the name.
  const CutShortLinesFunction cut = ShortLineCutFor(instructions);
#if defined(VOT_AVX512_CUTTER)
  if (cut == CutBlockAvx512) return "AVX-512";
#endif
#if defined(VOT_AVX2_CUTTER)
  if (cut == CutShortLinesAvx2) return "AVX2";
#endif
  return "portable";
}

// `parts` is kept by reference and the needles view its bytes, so it must outlive the cutter.
BlockCutter::BlockCutter(const TemplateParts& parts, LineEnd lineEnd, Instructions instructions)
    : parts_(parts),
      lineEnd_(lineEnd),
      buildMasks_(MaskBuilderFor(instructions)),
      cutShortLines_(ShortLineCutFor(instructions)),
      prefix_(NeedleFor(parts.prefix)),
      suffix_(NeedleFor(parts.suffix)) {}

std::size_t BlockCutter::Cut(std::string_view block, char* out) {
  // Both needles must fit: a single one of 17 bytes sends the whole block to CutByEvents, as the
  // short cut has just 16 padded bytes to compare with.
  if (prefix_.bytes.size() <= sizeof prefix_.padded &&
      suffix_.bytes.size() <= sizeof suffix_.padded) {
    return cutShortLines_(*this, block, out);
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
    // The last run has no CR after it, and the min keeps the step from going past the end.
    line.remove_prefix(std::min(kept + 1, line.size()));
  }
  compacted_.resize(static_cast<std::size_t>(to - compacted_.data()));
  return TrimLine(compacted_, parts_);
}

std::size_t BlockCutter::CutWithoutLoneCarriageReturns(std::string_view rest, char* out) {
  // Room for a last window stored whole and for the bytes the cut may then read past the end.
  const std::size_t need = rest.size() + kReadPast + kMaskWindow;
  if (compactedBlock_.size() < need) compactedBlock_.resize(need);
  char* to = compactedBlock_.data();
  // The masks find the lone CRs 64 bytes at a time; most windows hold none and are copied whole.
  WindowMasks masks[kWindowsAtOnce];
  // Empty probes, as only the lone CR masks are used here.
  const NeedleProbe none;
  const std::size_t windows = (rest.size() + kMaskWindow - 1) / kMaskWindow;
  for (std::size_t first = 0; first < windows; first += kWindowsAtOnce) {
    const std::size_t count = std::min(kWindowsAtOnce, windows - first);
    buildMasks_(rest, first, count, none, none, masks);
    for (std::size_t w = 0; w < count; ++w) {
      const std::size_t base = (first + w) * kMaskWindow;
      const char* from = rest.data() + base;
      const std::size_t bytes = std::min(kMaskWindow, rest.size() - base);
      std::uint64_t lone = masks[w].loneCarriageReturn;
      if (lone == 0) {
        // Copies 64 bytes even in a shorter last window, but advances by the real count, so the
        // surplus is never part of the text.
        std::memcpy(to, from, kMaskWindow);
        to += bytes;
        continue;
      }
      std::size_t kept = 0;
      // Copies the run before each lone CR and skips the CR: with CRs at 3 and 10, bytes 0 to 2
      // and 4 to 9 go here, and the rest from 11 after the loop.
      while (lone != 0) {
        const auto at = static_cast<std::size_t>(std::countr_zero(lone));
        std::memcpy(to, from + kept, at - kept);
        to += at - kept;
        kept = at + 1;
        lone &= lone - 1;
      }
      std::memcpy(to, from + kept, bytes - kept);
      to += bytes - kept;
    }
  }
  return CutCompacted(rest, to, out);
}

// `rest` must not be empty, as its last byte is read. For "ab\n\r\r" the compacted text is "ab\n",
// whose cut yields one line, and the line end of the second, empty one is added afterwards.
std::size_t BlockCutter::CutCompacted(std::string_view rest, const char* compactedEnd, char* out) {
  const std::string_view compacted(compactedBlock_.data(),
                                   static_cast<std::size_t>(compactedEnd - compactedBlock_.data()));
  // Tells the nested call that its input has no lone CRs left; it must be cleared again before the
  // next block.
  cuttingCompacted_ = true;
  std::size_t written = cutShortLines_(*this, compacted, out);
  cuttingCompacted_ = false;
  // A last line of lone CRs alone, without a line feed, is still a line, now empty: its cut is.
  if (rest.back() != '\n' && (compacted.empty() || compacted.back() == '\n')) {
    std::memcpy(out + written, lineEnd_.bytes, sizeof lineEnd_.bytes);
    written += lineEnd_.size;
  }
  return written;
}

// The line's end is found by a scan.
char* BlockCutter::CutLineAlone(std::string_view block, std::size_t lineStart, char* out,
                                std::size_t& nextLine) {
  const char* data = block.data();
  std::size_t lineEnd = block.size();
  if (const void* found = std::memchr(data + lineStart, '\n', block.size() - lineStart)) {
    lineEnd = static_cast<std::size_t>(static_cast<const char*>(found) - data);
  }
  std::string_view line(data + lineStart, lineEnd - lineStart);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  // When a CR remains inside the line, the rule gets the untrimmed line, since it drops the final
  // CR along with the others.
  const std::string_view cut =
      line.find('\r') == std::string_view::npos
          ? TrimLine(line, parts_)
          : CutByRule(std::string_view(data + lineStart, lineEnd - lineStart));
  std::memcpy(out, cut.data(), cut.size());
  out += cut.size();
  std::memcpy(out, lineEnd_.bytes, sizeof lineEnd_.bytes);
  // Without a line feed this is block.size() + 1, so callers must test for "less than the size",
  // not equality.
  nextLine = lineEnd + 1;
  return out + lineEnd_.size;
}

// Keeps one state for the current line and feeds it the marked places in order. The state outlives
// a window, so a line may span many. With prefix "[[" and suffix "]]", "xx[[key]]yy" sets cutStart
// to 4 and cutEnd to 7; "key]]yy" never leaves kPrefix and is cut at earlySuffix, 3.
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
    // With a needle of 20 bytes tried at offset 10 of the line, the limit is 20 + 80 + 64 = 164,
    // so the ninth failed compare, at 180, gives the line up.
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
    // The rule's cut may lie in compacted_, which has no spare bytes to read past, so its exact
    // length is copied.
    if (byRule) {
      std::memcpy(written, cut.data(), cut.size());
    } else {
      // In words, overwriting a little past the cut: the block may be read past its end too.
      for (std::size_t done = 0; done < cut.size(); done += 16) {
        std::memcpy(written + done, cut.data() + done, 16);
      }
    }
    written += cut.size();
    std::memcpy(written, lineEnd_.bytes, sizeof lineEnd_.bytes);
    written += lineEnd_.size;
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
        // Line feeds and lone CRs always count; needle candidates count only while the phase can
        // still use them, so a settled line skips straight to its end.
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
          // The prefix is tried before a suffix at the same byte, so it wins when both match
          // there.
          if (!byRule && (prefix & here) && phase == Phase::kPrefix && matches(prefix_, at)) {
            phase = Phase::kSuffix;
            cutStart = at + prefixLength;
          }
          if (!byRule && (suffix & here)) {
            // The suffix is looked for only after the prefix, or in the whole line without one.
            if (phase == Phase::kSuffix) {
              // A suffix that begins inside the prefix does not count: a 20-byte prefix at 10 puts
              // cutStart at 30, and a candidate at 25 is passed over.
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
        // All four masks lose the same bits, including candidates passed over, so that a suffix
        // before the prefix cannot turn up later. After bit 5, bits 6 to 63 remain.
        lineFeed &= rest;
        lone &= rest;
        prefix &= rest;
        suffix &= rest;
      }
    }
  }
  // A block that ends in a line feed leaves lineStart at `size`, and no extra empty line is
  // written.
  if (lineStart < size) endLine(size);
  return static_cast<std::size_t>(written - out);
}

}  // namespace extraction
