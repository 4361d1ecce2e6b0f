// Cuts a block of whole lines at once. Line ends and candidate places of the prefix and of the
// suffix are found for 64 bytes at a time as bit masks, and each line is then cut from the few
// places its masks mark. A line those places do not settle (one that holds a CR other than its
// line end, that runs far past its first windows, or whose candidates cost more than the line is
// long) is cut by the rule itself, after its CRs are dropped. Where the processor has AVX-512 BW
// and VBMI2, every line of a stretch is cut at once from its masks instead (WideBlockCut). The
// same bytes come out as from splitting the lines and applying TrimLine to each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "extraction/block_masks.h"
#include "extraction/extraction_rule.h"
#include "extraction/line_end.h"

namespace extraction {

class BlockCutter {
 public:
  // Bytes past a block's end that Cut may read (never use): the buffer must extend that far.
  static constexpr std::size_t kReadPast = 256;
  // Bytes past the output's end that Cut may overwrite.
  static constexpr std::size_t kWritePast = 128;

  // Which instructions the cut may use: the widest the processor has; AVX2 at most, so that the
  // AVX2 build stays tested where wider ones are there; or those every processor of its kind has.
  // Every build gives the same bytes.
  enum class Instructions { kWidest, kAvx2, kPortable };

  explicit BlockCutter(const TemplateParts& parts, LineEnd lineEnd = LineEnd::kCrLf,
                       Instructions instructions = Instructions::kWidest);

  // Which cut of short lines `instructions` gives on this processor: "AVX-512", "AVX2" or
  // "portable". A build the processor lacks falls back to a narrower one, which a test then says.
  static std::string_view ShortLineBuildName(Instructions instructions);

  // Writes the cut of every line in `block`, each followed by the line end, to `out`, and returns
  // how many bytes that took: never more than 2 * block.size() + 2, though up to kWritePast more
  // may be overwritten. Every line ends in LF except perhaps the last, which the block's end then
  // ends. The block holds no byte 26.
  std::size_t Cut(std::string_view block, char* out);

 private:
  struct Needle {
    std::string_view bytes;
    char padded[16] = {};            // the first bytes, for compares of whole words
    std::uint64_t wordMask[2] = {};  // which bytes of those words are the needle's
    NeedleProbe probe;
  };
  template <typename Build>
  friend class ShortLineCut;
  friend class WideBlockCut;
  using CutShortLinesFunction = std::size_t (*)(BlockCutter& cutter, std::string_view block,
                                                char* out);

  // Masks of 8 KiB, kept in the first-level cache.
  static constexpr std::size_t kWindowsAtOnce = 128;

  static Needle NeedleFor(std::string_view bytes);
  static BuildMasksFunction MaskBuilderFor(Instructions instructions);
  static CutShortLinesFunction ShortLineCutFor(Instructions instructions);
  // Cuts the line at `lineStart` by the rule to `out`; returns where the cut ends, and sets
  // `nextLine` to where the next line starts.
  char* CutLineAlone(std::string_view block, std::size_t lineStart, char* out,
                     std::size_t& nextLine);
  // Cuts `rest`, whole lines, with every CR that no line feed follows dropped first, so that its
  // lines stay on the fast cut. Returns the bytes written.
  std::size_t CutWithoutLoneCarriageReturns(std::string_view rest, char* out);
  // Cuts compactedBlock_ up to `compactedEnd`, which holds `rest` without its lone CRs.
  std::size_t CutCompacted(std::string_view rest, const char* compactedEnd, char* out);
  // The cut of a line with its CRs dropped.
  std::string_view CutByRule(std::string_view line);
  std::size_t CutByEvents(std::string_view block, char* out);
  static bool Matches(const Needle& needle, const char* at);

  const TemplateParts& parts_;
  const LineEndBytes lineEnd_;
  BuildMasksFunction buildMasks_;
  CutShortLinesFunction cutShortLines_;
  Needle prefix_;
  Needle suffix_;
  std::string compacted_;  // a line with its CRs dropped
  // The rest of a block with its lone CRs dropped, and whether it is being cut: it then holds none.
  std::string compactedBlock_;
  bool cuttingCompacted_ = false;
  std::vector<std::uint64_t> cutMasks_;  // the widest build's masks of a stretch
};

}  // namespace extraction
