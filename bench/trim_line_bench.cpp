// Microbenchmarks of the extraction rule alone, to tell the cost of cutting a line apart from the
// cost of reading and writing it. Built with the project, never run as a test.
#include <benchmark/benchmark.h>

#include <string>
#include <string_view>
#include <vector>

#include "extraction/extraction_rule.h"

namespace {

const extraction::TemplateParts& DataTxtParts() {
  static const extraction::TemplateParts parts =
      extraction::ParseTemplate("C:\\data\\/*\\.txt", "/*\\", "%n", false);
  return parts;
}

// Line shapes the search run meets most: a bare listing entry, a log line with the path inside it,
// and a line holding neither prefix nor suffix, which has to be scanned to its end twice.
const std::vector<std::string>& SampleLines() {
  static const std::vector<std::string> lines = {
      "C:\\data\\reports\\q3_summary.txt",
      "2024-03-17 08:41:09.123 INFO  [worker-07] opened C:\\data\\logs\\notes_0042.txt (5120 "
      "bytes)",
      "2024-03-17 08:41:09.123 WARN  [worker-03] cache hit ratio 0.93, evicted 112 entries 7781",
      "C:\\data\\scans\\incoming\\scan_0193.jpg",
  };
  return lines;
}

void BM_TrimLine(benchmark::State& state) {
  const auto& parts = DataTxtParts();
  const auto& line = SampleLines()[static_cast<std::size_t>(state.range(0))];
  for (auto _ : state) {
    std::string_view cut = extraction::TrimLine(line, parts);
    benchmark::DoNotOptimize(cut);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(line.size()));
}
BENCHMARK(BM_TrimLine)->DenseRange(0, 3);

void BM_TrimLineUnchanged(benchmark::State& state) {
  const auto parts = extraction::ParseTemplate("/*\\", "/*\\", "%n", false);
  const std::string& line = SampleLines()[1];
  for (auto _ : state) {
    std::string_view cut = extraction::TrimLine(line, parts);
    benchmark::DoNotOptimize(cut);
  }
}
BENCHMARK(BM_TrimLineUnchanged);

void BM_ParseTemplate(benchmark::State& state) {
  const bool numbering = state.range(0) != 0;
  for (auto _ : state) {
    auto parts = extraction::ParseTemplate("%n%nC:\\data\\/*\\.txt%n/*\\", "/*\\", "%n", numbering);
    benchmark::DoNotOptimize(parts);
  }
}
BENCHMARK(BM_ParseTemplate)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
