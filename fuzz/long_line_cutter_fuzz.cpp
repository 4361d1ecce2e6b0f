// The cutter of a line too long to hold, fed in pieces of any size, read again from the input or
// held (in memory up to a small cap and beyond it in a spill file), against the rule.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>

#include "extraction/long_line_cutter.h"
#include "reference_cut.h"

namespace {

class MemorySpill final : public extraction::SpillFile {
 public:
  void Append(std::string_view bytes) override { bytes_.append(bytes); }
  std::size_t ReadAt(unsigned long long offset, char* buffer, std::size_t size) override {
    if (offset >= bytes_.size()) return 0;
    const std::size_t got = std::min<std::size_t>(size, bytes_.size() - offset);
    std::memcpy(buffer, bytes_.data() + offset, got);
    return got;
  }

 private:
  std::string bytes_;
};

// An output whose room comes in small, uneven pieces, as the end of a slot leaves it.
class SmallRoom final : public extraction::LongLineCutter::Room {
 public:
  SmallRoom(std::string& out, std::size_t most) : out_(out), most_(most) {}
  std::span<char> Free() override {
    room_.assign(1 + (calls_++ * 7) % most_, '\0');
    return room_;
  }
  void Used(std::size_t count) override { out_.append(room_.data(), count); }

 private:
  std::string& out_;
  std::size_t most_;
  std::size_t calls_ = 0;
  std::string room_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  FuzzedDataProvider data(bytes, size);
  const extraction::TemplateParts parts = fuzz::FuzzedParts(data);
  const std::size_t pieceSize = data.ConsumeIntegralInRange<std::size_t>(1, 300);
  const std::size_t memoryCap = data.ConsumeIntegralInRange<std::size_t>(0, 100);
  const bool readAgain = data.ConsumeBool();
  const bool intoRoom = data.ConsumeBool();
  const extraction::LineEnd lineEnd =
      data.ConsumeBool() ? extraction::LineEnd::kLf : extraction::LineEnd::kCrLf;
  std::string line = data.ConsumeRemainingBytesAsString();
  // One line: no LF, and no byte 26, which the reader ends the input at.
  std::replace(line.begin(), line.end(), '\n', 'n');
  std::replace(line.begin(), line.end(), '\x1a', 'z');
  // Placed after a few bytes of other input, so that reading it again uses its offset.
  const std::string input = "ab\n" + line;

  extraction::LongLineCutter::ReadAgain again = [&](unsigned long long offset, char* buffer,
                                                    std::size_t want) {
    if (offset >= input.size()) return std::size_t{0};
    const std::size_t got = std::min<std::size_t>(want, input.size() - offset);
    std::memcpy(buffer, input.data() + offset, got);
    return got;
  };
  extraction::LongLineCutter cutter(
      parts, [] { return std::make_unique<MemorySpill>(); }, memoryCap, lineEnd);
  std::string out;
  extraction::LongLineCutter::Emit emit = [&](std::string_view cut) { out.append(cut); };
  cutter.Begin(3, readAgain ? &again : nullptr);
  for (std::size_t at = 0; at < line.size(); at += pieceSize) {
    cutter.Feed(std::string_view(line).substr(at, pieceSize), emit);
  }
  // The buffer for reading again is more than a page, as the reader gives it.
  std::string buffer(4096 + pieceSize, '\0');
  SmallRoom room(out, pieceSize);
  cutter.End(buffer.data(), buffer.size(), emit, {}, intoRoom ? &room : nullptr);
  fuzz::ExpectSame(
      "long line", out,
      fuzz::ReferenceCut(line, parts, lineEnd) + (!line.empty()                         ? ""
                                                  : lineEnd == extraction::LineEnd::kLf ? "\n"
                                                                                        : "\r\n"));
  return 0;
}
