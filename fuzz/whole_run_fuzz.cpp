// A whole cut of an input whose fuzzed part lies around the end of the first block, on one thread
// and on several, of an input placed, read in order or piped, against the rule.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "extraction/cut_lines.h"
#include "reference_cut.h"

namespace {

constexpr std::size_t kBlock = std::size_t{1} << 20;

class StringSink final : public extraction::CutSink {
 public:
  std::size_t WriteWithin(std::string_view bytes, std::chrono::milliseconds) override {
    bytes_.append(bytes);
    return bytes.size();
  }
  std::string bytes_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  FuzzedDataProvider data(bytes, size);
  const extraction::TemplateParts parts = fuzz::FuzzedParts(data);
  const unsigned workers = data.ConsumeIntegralInRange<unsigned>(1, 3);
  const int kind = data.ConsumeIntegralInRange<int>(0, 2);  // placed, in order, pipe
  const extraction::LineEnd lineEnd =
      data.ConsumeBool() ? extraction::LineEnd::kLf : extraction::LineEnd::kCrLf;
  const char* const lineEndBytes = lineEnd == extraction::LineEnd::kLf ? "\n" : "\r\n";
  const std::size_t readSize = data.ConsumeIntegralInRange<std::size_t>(1, 70000);
  const std::size_t beforeSeam = data.ConsumeIntegralInRange<std::size_t>(0, 5000);
  const std::string fuzzed = data.ConsumeRemainingBytesAsString();
  // Lines up to `beforeSeam` bytes before the first block's end, then the fuzzed bytes.
  // The same line throughout, long enough to be few, whose cut is known once.
  const std::string paddingLine = std::string(1500, 'a') + "<b>c.d" + std::string(1500, 'e');
  const std::size_t paddingLines = (kBlock - beforeSeam) / (paddingLine.size() + 2);
  std::string input;
  input.reserve(kBlock + fuzzed.size());
  for (std::size_t i = 0; i < paddingLines; ++i) input.append(paddingLine).append("\r\n");
  const std::string joined = std::string(kBlock - beforeSeam - input.size(), 'p') + fuzzed;
  input += joined;
  std::string expected;
  const std::string paddingCut =
      std::string(extraction::TrimLine(paddingLine, parts)) + lineEndBytes;
  for (std::size_t i = 0; i < paddingLines; ++i) expected += paddingCut;
  expected += fuzz::ReferenceCut(joined, parts, lineEnd);

  std::size_t position = 0;
  extraction::CutInput source;
  source.read = [&](char* buffer, std::size_t want) {
    // Reads of the fuzzed size near the seam only: byte by byte, a whole block takes too long.
    const std::size_t most = position + 8192 < kBlock ? kBlock - 8192 - position : readSize;
    const std::size_t got = std::min({want, most, input.size() - position});
    std::memcpy(buffer, input.data() + position, got);
    position += got;
    return got;
  };
  if (kind != 2) source.length = input.size();
  if (kind == 0) {
    source.readAgain = [&](unsigned long long offset, char* buffer, std::size_t want) {
      if (offset >= input.size()) return std::size_t{0};
      const std::size_t got = std::min<std::size_t>(want, input.size() - offset);
      std::memcpy(buffer, input.data() + offset, got);
      return got;
    };
  }
  StringSink sink;
  extraction::CutOptions options;
  options.workers = workers;
  options.lineEnd = lineEnd;
  extraction::WriteCutLines(source, parts, sink, {}, options);
  fuzz::ExpectSame("whole run", sink.bytes_, expected);
  return 0;
}
