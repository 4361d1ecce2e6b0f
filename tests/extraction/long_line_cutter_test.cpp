#include "extraction/long_line_cutter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "extraction/extraction_rule.h"

namespace extraction {
namespace {

// Longer than a 32-bit build can count in its own words.
constexpr unsigned long long kBeyondFourGibibytes = (5ULL << 30) + 12345;

// A line that is `x` throughout but for the pieces fed by hand, passed over in the middle as a
// reader that finds no needle's byte there passes it; read again, every byte is an `x`.
struct PassedLine {
  std::string head;
  std::string tail;
};

struct Emitted {
  unsigned long long bytes = 0;
  std::string last;  // the last bytes emitted
};

Emitted CutPassedLine(const TemplateParts& parts, const PassedLine& line) {
  LongLineCutter cutter(parts);
  const LongLineCutter::ReadAgain readAgain = [](unsigned long long, char* into, std::size_t size) {
    std::memset(into, 'x', size);
    return size;
  };
  Emitted emitted;
  const LongLineCutter::Emit emit = [&emitted](std::string_view bytes) {
    emitted.bytes += bytes.size();
    emitted.last.append(bytes.substr(bytes.size() - std::min<std::size_t>(bytes.size(), 8)));
    emitted.last.erase(0, emitted.last.size() - std::min<std::size_t>(emitted.last.size(), 8));
  };
  cutter.Begin(0, &readAgain);
  cutter.Feed(line.head, emit);
  EXPECT_TRUE(cutter.CanPass());
  cutter.Feed(std::string(cutter.PassHead(), 'x'), emit);
  cutter.Pass(kBeyondFourGibibytes);
  cutter.Feed(line.tail, emit);
  std::vector<char> buffer((std::size_t{1} << 20) + 4096);
  cutter.End(buffer.data(), buffer.size(), emit, {});
  return emitted;
}

// The counts of a line are as wide on a 32-bit build as on a 64-bit one: a line of more than
// 4 GiB without a prefix is cut whole, not short by a multiple of 4 GiB.
TEST(LongLineCutter, CountsALineLongerThanFourGibibytesInFull) {
  struct Case {
    const char* name;
    TemplateParts parts;
    PassedLine line;
  };
  const std::string head = "xxxx";
  const Case cases[] = {
      {"no prefix, no suffix", {"P", "S"}, {head, "xx"}},
      {"no prefix, a suffix after the passed bytes", {"P", "S"}, {head, "xxSxx"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Emitted emitted = CutPassedLine(c.parts, c.line);
    const unsigned long long lineBytes = c.line.head.size() + LongLineCutter(c.parts).PassHead() +
                                         kBeyondFourGibibytes + c.line.tail.size();
    const unsigned long long wanted =
        c.line.tail.find('S') == std::string::npos
            ? lineBytes + 2
            : lineBytes - (c.line.tail.size() - c.line.tail.find('S')) + 2;
    EXPECT_EQ(emitted.bytes, wanted);
    ASSERT_GE(emitted.last.size(), 2u);
    EXPECT_EQ(emitted.last.substr(emitted.last.size() - 2), "\r\n");
  }
}

}  // namespace
}  // namespace extraction
