// The block cutter, in each of its builds, against the rule applied line by line.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "extraction/block_cutter.h"
#include "extraction/end_of_file_mark.h"
#include "reference_cut.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  FuzzedDataProvider data(bytes, size);
  const extraction::TemplateParts parts = fuzz::FuzzedParts(data);
  std::string block = data.ConsumeRemainingBytesAsString();
  // A block holds no byte 26: the reader ends the input there.
  std::replace(block.begin(), block.end(), extraction::kEndOfFileMark, 'z');
  using Instructions = extraction::BlockCutter::Instructions;
  using extraction::LineEnd;
  for (LineEnd lineEnd : {LineEnd::kCrLf, LineEnd::kLf}) {
    const std::string expected = fuzz::ReferenceCut(block, parts, lineEnd);
    for (auto instructions :
         {Instructions::kWidest, Instructions::kAvx2, Instructions::kPortable}) {
      // What lies past the block's end must not change the cut.
      std::string buffer = block + std::string(extraction::BlockCutter::kReadPast, '\n');
      std::string out(2 * block.size() + 2 + extraction::BlockCutter::kWritePast, '\0');
      extraction::BlockCutter cutter(parts, lineEnd, instructions);
      out.resize(cutter.Cut(std::string_view(buffer.data(), block.size()), out.data()));
      const char* build = instructions == Instructions::kWidest ? "widest build"
                          : instructions == Instructions::kAvx2 ? "AVX2 build"
                                                                : "portable build";
      fuzz::ExpectSame(std::string(build) + (lineEnd == LineEnd::kLf ? ", LF" : ", CR LF"), out,
                       expected);
    }
  }
  return 0;
}
