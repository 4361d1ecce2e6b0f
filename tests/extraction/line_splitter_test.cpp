/*
 * Checks how a byte stream is cut into lines when it arrives in pieces. One helper feeds the
 * splitter chunk by chunk, stops as soon as a feed returns false, and then finishes it, which
 * delivers a last line that has no line end. The table test runs each input at several chunk sizes
 * and expects the same lines each time.
 */
#include "support/line_splitter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace extraction {
namespace {

using support::LineSplitter;

using namespace std::string_literals;
using Lines = std::vector<std::string>;

// `chunkSize` must be above zero: a zero-sized chunk removes nothing from `bytes`, so the loop
// could spin forever. Empty input skips `Feed` and reaches only `Finish`.
Lines Split(std::string_view bytes, std::size_t chunkSize) {
  Lines lines;
  auto collect = [&](std::string_view line) { lines.emplace_back(line); };
  LineSplitter splitter;
  while (!bytes.empty()) {
    std::string_view chunk = bytes.substr(0, chunkSize);
    bytes.remove_prefix(chunk.size());
    if (!splitter.Feed(chunk, collect)) break;
  }
  splitter.Finish(collect);
  return lines;
}

struct Case {
  const char* name;
  std::string bytes;
  Lines lines;
};

TEST(LineSplitter, SplitsTextFileLinesWhateverTheChunking) {
  // Literals are broken after `\x1a` and `\x00` because a hex escape would swallow following
  // letters such as `b` or `def`. The `s` suffix keeps the bytes after a NUL.
  const Case cases[] = {
      {"empty file", "", {}},
      {"CR LF lines, no final line end", "a\r\nb", {"a", "b"}},
      {"final line end adds no line", "a\r\nb\r\n", {"a", "b"}},
      {"LF alone ends a line", "a\nb\n", {"a", "b"}},
      {"empty lines inside", "a\n\nb\r\n", {"a", "", "b"}},
      {"lone CR is dropped", "a\rb\n", {"ab"}},
      {"several CRs dropped", "\ra\r\rb\r\r\n", {"ab"}},
      {"a line of CRs only is an empty line", "\r", {""}},
      {"just a line end", "\n", {""}},
      {"end mark inside a line",
       "abc\x1a"
       "def\nghi\n",
       {"abc"}},
      {"end mark at the start of a line",
       "a\r\n\x1a"
       "b\r\n",
       {"a"}},
      {"end mark first",
       "\x1a"
       "abc",
       {}},
      {"end mark after a CR", "a\r\x1a", {"a"}},
      {"NUL and high bytes kept",
       "a\x00"
       "b\xff\n"s,
       {"a\x00"
        "b\xff"s}},
      {"long line", std::string(5000, 'x') + "\r\n" + "y", {std::string(5000, 'x'), "y"}},
  };
  for (const Case& c : cases) {
    // Size 1 puts a boundary between every CR and LF; `1 << 20` exceeds the longest input, 5003
    // bytes, so each arrives whole.
    for (std::size_t chunkSize :
         {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7}, std::size_t{1} << 20}) {
      SCOPED_TRACE(std::string(c.name) + ", chunks of " + std::to_string(chunkSize));
      EXPECT_EQ(Split(c.bytes, chunkSize), c.lines);
    }
  }
}

// Feeds by hand, since `Split` stops at the first false and would never offer bytes after the
// mark.
TEST(LineSplitter, IgnoresWhatIsFedAfterTheEndMark) {
  Lines lines;
  auto collect = [&](std::string_view line) { lines.emplace_back(line); };
  LineSplitter splitter;
  EXPECT_FALSE(splitter.Feed("a\nb\x1a", collect));
  EXPECT_FALSE(splitter.Feed("c\n", collect));
  splitter.Finish(collect);
  EXPECT_EQ(lines, (Lines{"a", "b"}));
}

}  // namespace
}  // namespace extraction
