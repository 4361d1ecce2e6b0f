// The progress bar's frames: whole texts at the widths a terminal has, so that a frame that
// would wrap, or a rate made up from the first blocks read ahead, shows.
#include "cli/progress_meter.h"

#include <gtest/gtest.h>

#include <string>

namespace cli {
namespace {

// The 64-bit type matters: 40000 * kMiB, used below, does not fit in 32 bits.
constexpr unsigned long long kMiB = 1 << 20;

TEST(ProgressTextTest, Frames) {
  struct Case {
    const char* name;
    // In order: bytes read so far, the total (nullopt when it is unknown) and the seconds elapsed.
    ProgressFigures figures;
    std::size_t columns;
    const char* text;
  };
  // Time left is the remaining bytes over the average rate: 384 MiB at 128 MiB/s gives 0:03, and
  // 39999 MiB at 1 MiB/s gives 11:06:39. Counts past the total are shown as the total.
  const Case cases[] = {
      {"a quarter, on 80 columns",
       {128 * kMiB, 512 * kMiB, 1.0},
       80,
       " 25% [####...............] 128.0 MiB of 512.0 MiB  0:01  128.0 MiB/s  0:03 left"},
      {"done",
       {512 * kMiB, 512 * kMiB, 2.0},
       80,
       "100% [##############################] 512.0 MiB of 512.0 MiB  0:02  256.0 MiB/s"},
      {"counted past the total",
       {600 * kMiB, 512 * kMiB, 2.0},
       80,
       "100% [##############################] 512.0 MiB of 512.0 MiB  0:02  256.0 MiB/s"},
      {"no total: the time since the start still shows",
       {3 * kMiB, std::nullopt, 2.0},
       80,
       "3.0 MiB  0:02  1.5 MiB/s"},
      {"the first frame shows no rate and no time left",
       {8 * kMiB, 20 * kMiB, 0.004},
       80,
       " 40% [##################............................] 8.0 MiB of 20.0 MiB  0:00"},
      {"hours left",
       {1 * kMiB, 40000 * kMiB, 1.0},
       80,
       "  0% [....................] 1.0 MiB of 39.1 GiB  0:01  1.0 MiB/s  11:06:39 left"},
      {"50 columns: the time left goes first",
       {128 * kMiB, 512 * kMiB, 1.0},
       50,
       " 25% [###..........] 128.0 MiB of 512.0 MiB  0:01"},
      {"120 columns: the bar takes the room",
       {128 * kMiB, 512 * kMiB, 1.0},
       120,
       " 25% [##############.............................................] 128.0 MiB of "
       "512.0 MiB  0:01  128.0 MiB/s  0:03 left"},
      {"too narrow for a bar", {128 * kMiB, 512 * kMiB, 1.0}, 30, " 25% 128.0 MiB of 512.0 MiB"},
      {"too narrow for anything whole", {128 * kMiB, 512 * kMiB, 1.0}, 12, " 25% 128.0 "},
      {"no room at all", {128 * kMiB, 512 * kMiB, 1.0}, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = ProgressText(c.figures, c.columns);
    EXPECT_EQ(text, c.text);
    // A frame leaves the last column free, so 80 columns hold at most 79 characters. The floor of
    // 1 lets the empty text pass at 0 columns, where 0 + 1 would otherwise exceed the width.
    EXPECT_LE(text.size() + 1, std::max<std::size_t>(c.columns, 1)) << "the frame would wrap";
  }
}

TEST(ProgressSummaryTest, Lines) {
  EXPECT_EQ(ProgressSummary(3 * kMiB, 2.0), "3145728 bytes (3.0 MiB) read in 2.0 s, 1.5 MiB/s");
  // From a minute on, the time is written as minutes and seconds: 75 s is 1:15, and 120 MiB over
  // 75 s is 1.6 MiB/s.
  EXPECT_EQ(ProgressSummary(120 * kMiB, 75.0),
            "125829120 bytes (120.0 MiB) read in 1:15, 1.6 MiB/s");
  // The rate uses the unrounded time: 74 / 0.002 is 37000 bytes a second, or 36.1 KiB/s, though
  // the time shows as 0.0 s. Unlike an early frame, the summary gives a rate even for so short a
  // run.
  EXPECT_EQ(ProgressSummary(74, 0.002), "74 bytes read in 0.0 s, 36.1 KiB/s");
  // With no bytes and no time there is no rate to give, so the line ends at the time.
  EXPECT_EQ(ProgressSummary(0, 0.0), "0 bytes read in 0.0 s");
}

}  // namespace
}  // namespace cli
