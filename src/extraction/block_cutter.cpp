#include "extraction/block_cutter.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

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
  compacted_.clear();
  for (char c : line) {
    if (c != '\r') compacted_.push_back(c);
  }
  return TrimLine(compacted_, parts_);
}

// With needles that compare in two words, every candidate is checked as soon as its window's
// masks are built, which leaves masks of true occurrences only. Each line is then cut from them
// by a few operations per window it touches, with no branch that depends on its content; only a
// line with a CR other than its line end is cut by the rule.
std::size_t BlockCutter::CutShortLines(std::string_view block, char* out) {
  const char* data = block.data();
  const std::size_t size = block.size();
  const std::size_t prefixLength = prefix_.bytes.size();
  char* written = out;

  // What is known of the line being cut, from the windows seen so far.
  std::size_t lineStart = 0;
  bool hasPrefix = false;
  std::size_t cutStart = 0;
  bool hasSuffix = false;  // the first suffix after the cut's start, or after the line's start
  std::size_t cutEnd = 0;
  bool hasLoneCarriageReturn = false;

  auto verify = [&](std::uint64_t candidates, const Needle& needle, std::size_t base) {
    std::uint64_t found = candidates;
    for (; candidates != 0; candidates &= candidates - 1) {
      const std::size_t at = base + static_cast<std::size_t>(std::countr_zero(candidates));
      if (at + needle.bytes.size() > size || !Matches(needle, data + at)) {
        found &= ~(candidates & (~candidates + 1));
      }
    }
    return found;
  };
  // Takes in the part of the line in the window at `base` that `part` marks.
  auto follow = [&](const WindowMasks& masks, std::size_t base, std::uint64_t part) {
    const std::uint64_t prefixes = masks.prefix & part;
    const bool newPrefix = !hasPrefix && prefixes != 0;
    cutStart = newPrefix
                   ? base + static_cast<std::size_t>(std::countr_zero(prefixes)) + prefixLength
                   : cutStart;
    hasPrefix = hasPrefix || newPrefix;
    hasSuffix = hasSuffix && !newPrefix;
    // The suffix counts from the cut's start, which may lie in a later window.
    const std::size_t from = hasPrefix ? cutStart : lineStart;
    const std::size_t skip = from > base ? from - base : 0;
    const std::uint64_t allowed = skip >= kMaskWindow ? 0 : ~std::uint64_t{0} << skip;
    const std::uint64_t suffixes = masks.suffix & part & allowed;
    const bool newSuffix = !hasSuffix && suffixes != 0;
    cutEnd = newSuffix ? base + static_cast<std::size_t>(std::countr_zero(suffixes)) : cutEnd;
    hasSuffix = hasSuffix || newSuffix;
    hasLoneCarriageReturn = hasLoneCarriageReturn || (masks.loneCarriageReturn & part) != 0;
  };
  auto endLine = [&](std::size_t lineEnd) {
    std::string_view cut;
    if (hasLoneCarriageReturn) {
      cut = CutByRule(std::string_view(data + lineStart, lineEnd - lineStart));
      std::memcpy(written, cut.data(), cut.size());
    } else {
      const std::size_t end = lineEnd - (lineEnd > lineStart && data[lineEnd - 1] == '\r');
      const std::size_t from = hasPrefix ? cutStart : lineStart;
      cut = std::string_view(data + from, (hasSuffix ? cutEnd : end) - from);
      // Most cuts are short: two words' copy, overwriting a little past the cut, saves a call.
      if (cut.size() <= 32) {
        std::memcpy(written, cut.data(), 16);
        std::memcpy(written + 16, cut.data() + 16, 16);
      } else {
        std::memcpy(written, cut.data(), cut.size());
      }
    }
    written += cut.size();
    std::memcpy(written, kLineEnd.data(), kLineEnd.size());
    written += kLineEnd.size();
    lineStart = lineEnd + 1;
    hasPrefix = false;
    hasSuffix = false;
    hasLoneCarriageReturn = false;
  };

  WindowMasks masks[kWindowsAtOnce];
  const std::size_t windows = (size + kMaskWindow - 1) / kMaskWindow;
  for (std::size_t first = 0; first < windows; first += kWindowsAtOnce) {
    const std::size_t count = std::min(kWindowsAtOnce, windows - first);
    buildMasks_(block, first, count, prefix_.probe, suffix_.probe, masks);
    for (std::size_t w = 0; w < count; ++w) {
      const std::size_t base = (first + w) * kMaskWindow;
      WindowMasks& current = masks[w];
      current.prefix = verify(current.prefix, prefix_, base);
      current.suffix = verify(current.suffix, suffix_, base);
      std::uint64_t part = ~std::uint64_t{0};  // from the line's start or the window's
      for (std::uint64_t ends = current.lineFeed; ends != 0; ends &= ends - 1) {
        const std::uint64_t end = ends & (~ends + 1);
        follow(current, base, part & (end - 1));
        endLine(base + static_cast<std::size_t>(std::countr_zero(ends)));
        part = ~((end << 1) - 1);
      }
      follow(current, base, part);
    }
  }
  if (lineStart < size) endLine(size);
  return static_cast<std::size_t>(written - out);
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
      compacted_.clear();
      for (const char* at = data + lineStart; at != data + lineEnd; ++at) {
        if (*at != '\r') compacted_.push_back(*at);
      }
      cut = TrimLine(compacted_, parts_);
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
