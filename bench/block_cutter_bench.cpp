// Times BlockCutter::Cut alone on one block of whole lines taken from a file, away from the
// system's copies, so that a change to the cut shows in figures steadier than a whole run's.
//
// Usage: block_cutter_bench [benchmark flags] INPUT
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "extraction/block_cutter.h"
#include "extraction/extraction_rule.h"

namespace {

constexpr std::size_t kBlockSize = std::size_t{1} << 20;

std::string g_block;
std::int64_t g_lines = 0;

void BM_CutBlock(benchmark::State& state) {
  const extraction::TemplateParts parts{"C:\\data\\", ".txt"};
  // 0: the widest build, 1: AVX2, 2: portable; then 0: CR LF, 1: LF alone.
  const auto build = static_cast<extraction::BlockCutter::Instructions>(state.range(0));
  const auto lineEnd = static_cast<extraction::LineEnd>(state.range(1));
  extraction::BlockCutter cutter(parts, lineEnd, build);
  std::string buffer = g_block + std::string(extraction::BlockCutter::kReadPast, '\n');
  std::vector<char> out(2 * g_block.size() + 2 + extraction::BlockCutter::kWritePast);
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        cutter.Cut(std::string_view(buffer.data(), g_block.size()), out.data()));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(g_block.size()));
  // Items are lines: the time per line, times the clock, is the cycles a line costs.
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * g_lines);
}
// The shared machine only ever slows a run down: the fastest repetition is the steadiest figure.
BENCHMARK(BM_CutBlock)
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->ComputeStatistics("min", [](const std::vector<double>& times) {
      return *std::min_element(times.begin(), times.end());
    });

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s [benchmark flags] INPUT\n", argv[0]);
    return 2;
  }
  std::ifstream file(argv[1], std::ios::binary);
  std::string head(kBlockSize, '\0');
  file.read(head.data(), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<std::size_t>(file.gcount()));
  const std::size_t lastLineFeed = head.rfind('\n');
  if (lastLineFeed == std::string::npos) {
    std::fprintf(stderr, "%s: no whole line in the first block of %s\n", argv[0], argv[1]);
    return 1;
  }
  g_block = head.substr(0, lastLineFeed + 1);
  g_lines = std::count(g_block.begin(), g_block.end(), '\n');
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
