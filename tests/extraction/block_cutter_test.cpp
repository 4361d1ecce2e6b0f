#include "extraction/block_cutter.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "extraction/block_masks.h"
#include "extraction/extraction_rule.h"
#include "support/line_splitter.h"
#include "support/repeatable_random.h"

namespace extraction {
namespace {

using support::LineSplitter;

using namespace std::string_literals;

// The cut as the rule states it: split into lines, TrimLine each, end each with the line end.
std::string CutLineByLine(std::string_view bytes, const TemplateParts& parts,
                          LineEnd lineEnd = LineEnd::kCrLf) {
  std::string out;
  LineSplitter splitter;
  auto cut = [&](std::string_view line) {
    out.append(TrimLine(line, parts));
    out.append(lineEnd == LineEnd::kCrLf ? "\r\n" : "\n");
  };
  splitter.Feed(bytes, cut);
  splitter.Finish(cut);
  return out;
}

// Every build of the cut must give the same bytes.
constexpr BlockCutter::Instructions kBuilds[] = {BlockCutter::Instructions::kWidest,
                                                 BlockCutter::Instructions::kAvx2,
                                                 BlockCutter::Instructions::kPortable};

// Both line ends, on every build: LF alone is the same cut, not a pass over it.
constexpr LineEnd kLineEnds[] = {LineEnd::kCrLf, LineEnd::kLf};

// The builds the tables below run, by the instructions each gets here: a processor without
// AVX-512 BW and VBMI2 gives the widest build the AVX2 cut, which these tests then never reach.
TEST(BlockCutter, EachBuildRunsItsOwnInstructionsHere) {
  const std::string_view widest =
      BlockCutter::ShortLineBuildName(BlockCutter::Instructions::kWidest);
  const std::string_view avx2 = BlockCutter::ShortLineBuildName(BlockCutter::Instructions::kAvx2);
  EXPECT_EQ(BlockCutter::ShortLineBuildName(BlockCutter::Instructions::kPortable), "portable");
  if (widest != "AVX-512") {
    GTEST_SKIP() << "the widest cut of short lines cannot run on this processor (it lacks "
                    "AVX-512 BW, VBMI2, BMI2 or POPCNT, or the build has no AVX-512 cut): the "
                 << widest << " cut ran in its place";
  }
  EXPECT_EQ(avx2, "AVX2");
}

std::string CutBlock(const std::string& block, const TemplateParts& parts,
                     BlockCutter::Instructions instructions, LineEnd lineEnd = LineEnd::kCrLf) {
  // The bytes past the end are filled with what would most mislead a scan that read them.
  std::string buffer = block + std::string(BlockCutter::kReadPast, '\n');
  std::string out(2 * block.size() + 2 + BlockCutter::kWritePast, '\0');
  BlockCutter cutter(parts, lineEnd, instructions);
  out.resize(cutter.Cut(std::string_view(buffer.data(), block.size()), out.data()));
  return out;
}

struct Case {
  const char* name;
  std::string block;
  TemplateParts parts;
  std::string cut;
};

TEST(BlockCutter, CutsEveryLineOfABlock) {
  const TemplateParts files{"C:\\data\\", ".txt"};
  const std::string longName(300, 'n');
  std::string loneLines;
  std::string loneCut;
  for (int i = 0; i < 20; ++i) {
    loneLines += "a\rb\n";
    loneCut += "ab\r\n";
  }
  const Case cases[] = {
      {"empty block", "", files, ""},
      {"prefix and suffix", "C:\\data\\notes.txt\r\n", files, "notes\r\n"},
      {"no prefix keeps the front", "no prefix here.txt\n", files, "no prefix here\r\n"},
      {"suffix only after the prefix", ".txt C:\\data\\a.txt\n", files, "a\r\n"},
      {"first prefix only", "C:\\data\\C:\\data\\b.txt\n", files, "C:\\data\\b\r\n"},
      {"neither", "plain\r\n", files, "plain\r\n"},
      {"last line without line end", "a\nC:\\data\\b.txt", files, "a\r\nb\r\n"},
      {"empty lines", "\n\r\n\n", files, "\r\n\r\n\r\n"},
      {"lone CR inside the prefix", "C:\\da\rta\\x.txt\n", files, "x\r\n"},
      {"lone CR inside the suffix", "C:\\data\\x.t\rxt\n", files, "x\r\n"},
      {"CRs before the line end", "C:\\data\\x\r\r\n", files, "x\r\n"},
      {"CR at the very end", "C:\\data\\x\r", files, "x\r\n"},
      {"only the line with a CR goes another way", "C:\\data\\a.txt\nb\rc\nC:\\data\\d.txt\n",
       files, "a\r\nbc\r\nd\r\n"},
      {"line across many windows", "C:\\data\\" + longName + ".txt\n", files, longName + "\r\n"},
      {"cut longer than one copy", std::string(100, 'z') + "\n", files,
       std::string(100, 'z') + "\r\n"},
      {"cut longer than two copies", "C:\\data\\" + std::string(150, 'z') + ".txt\n", files,
       std::string(150, 'z') + "\r\n"},
      {"prefix at a window edge", std::string(60, 'x') + "C:\\data\\y.txt\n", files, "y\r\n"},
      {"suffix at a window edge", "C:\\data\\" + std::string(54, 'y') + ".txt\n", files,
       std::string(54, 'y') + "\r\n"},
      {"prefix ending at the line end", "xC:\\data\\\n", files, "\r\n"},
      {"needle with a line end is never found", "a\nb\n", {"a\nb", ""}, "a\r\nb\r\n"},
      {"one-byte prefix and suffix", "k=v;w\n", {"=", ";"}, "v\r\n"},
      {"prefix equal to the suffix", "|a|b|\n", {"|", "|"}, "a\r\n"},
      {"NUL and high bytes", "\x00\xff=\x80;\n"s, {"=", ";"}, "\x80\r\n"},
      {"needle longer than the probe distance",
       std::string(100, 'a') + "b" + std::string(70, 'c') + "d\n",
       {std::string(30, 'a') + "b" + std::string(70, 'c'), ""},
       "d\r\n"},
      // After enough lines that hold a CR no line feed follows, the rest of the block is cut with
      // those CRs dropped first.
      {"lone CR inside the prefix, lines after it",
       loneLines + "C:\\da\rta\\a.txt\r\nC:\\data\\b.txt\n", files, loneCut + "a\r\nb\r\n"},
      {"lone CRs before the line end", loneLines + "C:\\data\\c.t\r\rxt\r\r\n", files,
       loneCut + "c\r\n"},
      {"a last line of one lone CR", loneLines + "C:\\data\\\rd.txt\n\r", files,
       loneCut + "d\r\n\r\n"},
      {"lone CR at the last byte of a window, LF at the next window's first",
       loneLines + std::string(62, 'w') + "\r\r\nC:\\data\\e.txt", files,
       loneCut + std::string(62, 'w') + "\r\ne\r\n"},
      {"one line with a lone CR among plain ones", "C:\\data\\f.t\rxt\nC:\\data\\g.txt\n", files,
       "f\r\ng\r\n"},
      // The widest build cuts stretches of about 16 KiB of whole lines; a longer line is one alone.
      {"line longer than a stretch",
       "C:\\data\\" + std::string(20000, 'l') + ".txt\nC:\\data\\m.txt\n", files,
       std::string(20000, 'l') + "\r\nm\r\n"},
      {"line longer than a stretch with a lone CR in its prefix",
       "C:\\da\rta\\" + std::string(20000, 'l') + ".txt\r\n", files,
       std::string(20000, 'l') + "\r\n"},
      {"lines across a stretch's end",
       std::string(16380, 'p') + "\nC:\\data\\" + std::string(30, 'q') + ".txt\r\nC:\\data\\r",
       files, std::string(16380, 'p') + "\r\n" + std::string(30, 'q') + "\r\nr\r\n"},
      {"prefix across a window edge", std::string(59, 'x') + "C:\\data\\y.t\r\n", files, "y.t\r\n"},
      {"suffix across a window edge", "C:\\data\\" + std::string(53, 'y') + ".txt\n", files,
       std::string(53, 'y') + "\r\n"},
      {"needles of 9 to 16 bytes",
       "xx0123456789ab.\nk0123456789abz!!@@##$$%%^\n",
       {"0123456789ab", "!!@@##$$%%^"},
       ".\r\nz\r\n"},
      {"repetitive line with a needle that nearly matches everywhere",
       std::string(3000, 'a') + "\n" + std::string(2000, 'a') + "b\n",
       {std::string(100, 'a') + "b", ""},
       std::string(3000, 'a') + "\r\n\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // No cut holds a CR: with LF alone, the line ends are all the cut loses.
    std::string lineFeedsOnly = c.cut;
    std::erase(lineFeedsOnly, '\r');
    for (BlockCutter::Instructions build : kBuilds) {
      EXPECT_EQ(CutBlock(c.block, c.parts, build), c.cut) << "build " << static_cast<int>(build);
      EXPECT_EQ(CutBlock(c.block, c.parts, build, LineEnd::kLf), lineFeedsOnly)
          << "build " << static_cast<int>(build) << ", LF";
    }
    EXPECT_EQ(CutLineByLine(c.block, c.parts), c.cut);
  }
}

TEST(BlockCutter, AgreesWithTheRuleOnGeneratedLines) {
  // Few distinct bytes, so that prefixes, suffixes, near misses and CRs meet in every order.
  const char alphabet[] = {'a', 'b', 'a', 'b', 'c', '\r', '\n', '\n'};
  const TemplateParts templates[] = {
      {"ab", "ba"},
      {"a", "b"},
      {"abab", ""},
      {"", "bb"},
      {"aab", "abc"},
      {"b", "b"},
      {"", ""},
      // Longer than eight: found with lengths read at run time by the widest build.
      {"abababaab", "ba"},
      {"a", "bababababbababa"},
      // Longer than two words: found another way.
      {"abababababababababa", "bb"},
      {"a", "babababababababababa"},
  };
  support::RepeatableRandom next(12345);
  for (int round = 0; round < 300; ++round) {
    // Every other block has lines of tens to hundreds of bytes, which end beyond the windows
    // their start lies in.
    const bool longLines = round % 2 == 1;
    std::string block(next() % (longLines ? 2000 : 700), ' ');
    for (char& c : block) {
      c = alphabet[next() % sizeof alphabet];
      if (longLines && c == '\n' && next() % 64 != 0) c = 'a';
    }
    for (const TemplateParts& parts : templates) {
      SCOPED_TRACE("round " + std::to_string(round) + ", prefix '" + parts.prefix + "', suffix '" +
                   parts.suffix + "'");
      for (LineEnd lineEnd : kLineEnds) {
        const std::string expected = CutLineByLine(block, parts, lineEnd);
        for (BlockCutter::Instructions build : kBuilds) {
          ASSERT_EQ(CutBlock(block, parts, build, lineEnd), expected)
              << "build " << static_cast<int>(build) << ", line end " << static_cast<int>(lineEnd);
        }
      }
    }
  }
}

// Blocks where no line holds the prefix and every CR ends a line, which the widest build cuts many
// lines at once: lines ending in CR LF or in a bare LF, empty ones, ones across windows and
// stretches of windows, suffixes at every place and a last line without a line end.
TEST(BlockCutter, AgreesWithTheRuleWhereNoLineHoldsThePrefix) {
  const char alphabet[] = {'a', 'b', 'a', '.', 't', 'x', 'c'};
  const TemplateParts templates[] = {
      {"zz", ".txt"}, {"zz", "b"}, {"zz", "ab"}, {"", "a"}, {"zz", ""}, {"", ""}, {"q", "tx"},
  };
  support::RepeatableRandom next(4242);
  for (int round = 0; round < 200; ++round) {
    std::string block;
    const std::size_t size = next() % (round % 4 == 0 ? 40000 : 3000);
    const unsigned longest = round % 3 == 0 ? 300 : 20;
    while (block.size() < size) {
      const unsigned length = next() % longest;
      for (unsigned i = 0; i < length; ++i) block += alphabet[next() % sizeof alphabet];
      block += next() % 4 == 0 ? "\n" : "\r\n";
    }
    if (round % 5 == 0) block += "abc.txt";  // a last line ended by the block's end
    for (const TemplateParts& parts : templates) {
      SCOPED_TRACE("round " + std::to_string(round) + ", prefix '" + parts.prefix + "', suffix '" +
                   parts.suffix + "'");
      for (LineEnd lineEnd : kLineEnds) {
        const std::string expected = CutLineByLine(block, parts, lineEnd);
        for (BlockCutter::Instructions build : kBuilds) {
          ASSERT_EQ(CutBlock(block, parts, build, lineEnd), expected)
              << "build " << static_cast<int>(build) << ", line end " << static_cast<int>(lineEnd);
        }
      }
    }
  }
}

TEST(BlockMasks, EveryBuilderGivesTheSameMasks) {
  const char alphabet[] = {'a', 'b', 'c', '\r', '\n', 'a', 'b', 'x'};
  const NeedleProbe probes[] = {
      {true, 'a', 'b', 1}, {true, 'b', 'b', 0}, {true, 'a', 'c', 63}, {false, 0, 0, 0}};
  support::RepeatableRandom next(777);
  const BuildMasksFunction portable = PortableMaskBuilder();
  const struct Builder {
    const char* name;
    BuildMasksFunction build;
  } builders[] = {{"fastest", ChooseMaskBuilder()}, {"AVX2", Avx2MaskBuilder()}};
  for (int round = 0; round < 200; ++round) {
    std::string buffer(next() % 1000 + 128, ' ');
    for (char& c : buffer) c = alphabet[next() % sizeof alphabet];
    // The builders may read 128 bytes past the block: those bytes must change nothing.
    const std::string_view block(buffer.data(), buffer.size() - 128);
    const std::size_t windows = (block.size() + kMaskWindow - 1) / kMaskWindow;
    for (const NeedleProbe& prefix : probes) {
      const NeedleProbe& suffix = probes[next() % std::size(probes)];
      std::vector<WindowMasks> expected(windows);
      portable(block, 0, windows, prefix, suffix, expected.data());
      for (const Builder& builder : builders) {
        std::vector<WindowMasks> got(windows);
        builder.build(block, 0, windows, prefix, suffix, got.data());
        for (std::size_t w = 0; w < windows; ++w) {
          SCOPED_TRACE(std::string(builder.name) + ", round " + std::to_string(round) +
                       ", window " + std::to_string(w));
          EXPECT_EQ(got[w].lineFeed, expected[w].lineFeed);
          EXPECT_EQ(got[w].loneCarriageReturn, expected[w].loneCarriageReturn);
          EXPECT_EQ(got[w].prefix, expected[w].prefix);
          EXPECT_EQ(got[w].suffix, expected[w].suffix);
        }
      }
    }
  }
}

}  // namespace
}  // namespace extraction
