// A file cut in ranges, each part on its own as another process would cut it, the parts joined in
// order up to the first one that met a byte 26: that must be the one run's bytes whatever the
// tiling, with the end mark reported by exactly the part that owns the line it is in, and each
// part reading only its range and the line it ends in.
#include "extraction/line_range.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "extraction/cut_lines.h"
#include "extraction/extraction_rule.h"
#include "ports/io_error.h"
#include "support/repeatable_random.h"

namespace extraction {
namespace {

class StringSink : public CutSink {
 public:
  std::size_t WriteWithin(std::string_view bytes, std::chrono::milliseconds) override {
    bytes_.append(bytes);
    return bytes.size();
  }
  std::string bytes_;
};

// A file held in memory that can be read at any offset; the lowest and highest offsets read are
// noted. `length` may claim more than there is, as a file that shrank since it was opened.
class MemoryFile {
 public:
  explicit MemoryFile(const std::string& bytes) : bytes_(bytes), length_(bytes.size()) {}
  MemoryFile(const std::string& bytes, unsigned long long length)
      : bytes_(bytes), length_(length) {}

  CutInput Input() {
    CutInput input;
    input.length = length_;
    input.readAgain = [this](unsigned long long offset, char* buffer, std::size_t size) {
      const std::size_t at =
          static_cast<std::size_t>(std::min<unsigned long long>(offset, bytes_.size()));
      const std::size_t got = std::min(size, bytes_.size() - at);
      if (got != 0) {
        // The cutting threads read their blocks themselves, at once.
        std::lock_guard lock(mutex_);
        lowest_ = std::min<unsigned long long>(lowest_, at);
        highest_ = std::max<unsigned long long>(highest_, at + got);
      }
      std::memcpy(buffer, bytes_.data() + at, got);
      return got;
    };
    input.read = [this, position = std::size_t{0}](char* buffer, std::size_t size) mutable {
      const std::size_t got = std::min(size, bytes_.size() - position);
      std::memcpy(buffer, bytes_.data() + position, got);
      position += got;
      return got;
    };
    return input;
  }
  void ForgetReads() {
    lowest_ = ~0ULL;
    highest_ = 0;
  }
  unsigned long long lowest() const { return lowest_; }
  unsigned long long highest() const { return highest_; }

 private:
  const std::string& bytes_;
  unsigned long long length_;
  std::mutex mutex_;
  unsigned long long lowest_ = ~0ULL;
  unsigned long long highest_ = 0;
};

const TemplateParts& Template() {
  static const TemplateParts parts = ParseTemplate("<*>", "*", "%n", false);
  return parts;
}

struct Part {
  std::string bytes;
  InputEnd end = InputEnd::kReadToEnd;
};

Part Cut(const CutInput& input, unsigned workers) {
  StringSink sink;
  CutOptions options;
  options.workers = workers;
  Part part;
  part.end = WriteCutLines(input, Template(), sink, {}, options);
  part.bytes = sink.bytes_;
  return part;
}

// Where the line that holds the first byte 26 starts, by the rule's line ends; `npos` when none.
std::size_t MarkedLineStart(const std::string& bytes) {
  const std::size_t mark = bytes.find('\x1a');
  if (mark == std::string::npos) return mark;
  const std::size_t lineFeed = bytes.rfind('\n', mark);
  return lineFeed == std::string::npos ? 0 : lineFeed + 1;
}

// The first line start at or after `offset`, or the end of `bytes`.
std::size_t LineStartFrom(const std::string& bytes, unsigned long long offset) {
  if (offset == 0) return 0;
  if (offset >= bytes.size()) return bytes.size();
  const std::size_t at = static_cast<std::size_t>(offset);
  if (bytes[at - 1] == '\n') return at;
  const std::size_t lineFeed = bytes.find('\n', at);
  return lineFeed == std::string::npos ? bytes.size() : lineFeed + 1;
}

struct Tiling {
  std::string name;
  std::vector<ByteRange> ranges;
};

// Tilings of `length` bytes: the planner's into 1, 2, 7 and 64, and random ones with empty
// ranges and a last range past the end.
std::vector<Tiling> Tilings(unsigned long long length) {
  std::vector<Tiling> tilings;
  for (unsigned count : {1u, 2u, 7u, 64u}) {
    tilings.push_back({"planned into " + std::to_string(count), PlanRanges(length, count)});
  }
  support::RepeatableRandom random(length + 27);
  for (int round = 0; round < 6; ++round) {
    Tiling tiling{"random " + std::to_string(round), {}};
    unsigned long long start = 0;
    while (start < length) {
      // Often a few bytes (so that edges fall inside CR LF pairs), sometimes none.
      const unsigned long long size =
          random() % 4 == 0 ? random() % 3 : random() % (length / 5 + 2);
      tiling.ranges.push_back({start, start + size});
      start += size;
    }
    tiling.ranges.push_back({start, start + 10 + random() % 10});
    tiling.ranges.push_back({start + 20, start + 20});
    tilings.push_back(tiling);
  }
  return tilings;
}

// The run's bytes, and those of the parts a driver joins: every part up to the first that met the
// end mark. Checks that the first to meet it owns the marked line.
void ExpectPartsJoinToOneRun(const std::string& bytes, const std::vector<ByteRange>& ranges,
                             unsigned workers) {
  MemoryFile file(bytes);
  const CutInput whole = file.Input();
  const Part run = Cut(whole, workers);
  const std::size_t markedLine = MarkedLineStart(bytes);
  EXPECT_EQ(run.end,
            markedLine == std::string::npos ? InputEnd::kReadToEnd : InputEnd::kEndOfFileMark);
  std::string joined;
  bool marked = false;
  for (const ByteRange& range : ranges) {
    SCOPED_TRACE("range " + std::to_string(range.start) + "-" + std::to_string(range.end));
    file.ForgetReads();
    const Part part = Cut(LinesInRange(whole, range), workers);
    // Its own range, from the byte before it, and the rest of the line it ends in, looked for a
    // page at a time; no more.
    if (file.highest() != 0) {
      EXPECT_GE(file.lowest() + 1, range.start);
      EXPECT_LE(file.highest(), LineStartFrom(bytes, range.end) + 4096);
    }
    const bool owner =
        markedLine != std::string::npos && range.start <= markedLine && markedLine < range.end;
    if (!marked) {
      EXPECT_EQ(part.end, owner ? InputEnd::kEndOfFileMark : InputEnd::kReadToEnd);
      joined += part.bytes;
      marked = part.end == InputEnd::kEndOfFileMark;
    }
  }
  EXPECT_EQ(joined, run.bytes);
}

struct FileCase {
  std::string name;
  std::string bytes;
};

std::string Lines(const std::string& shape, int count) {
  std::string bytes;
  for (int i = 0; i < count; ++i) {
    std::string line = shape;
    line.replace(line.find('#'), 1, std::to_string(i));
    bytes += line;
  }
  return bytes;
}

std::vector<FileCase> FileCases() {
  const std::string plain = Lines("x<n#>y\n", 40);
  const std::string crlf = Lines("x<n#>y\r\n", 40);
  // A lone CR is inside its line: "<a\r>" holds no suffix before the CR's line goes on.
  const std::string loneCr = Lines("<a#\r>\r\r<b>\r\n\r", 30);
  const std::string longLine = "<s>\n<" + std::string(300, 'L') + ">\n<t>\r\n";
  std::vector<FileCase> cases = {
      {"LF lines", plain},
      {"CR LF lines", crlf},
      {"lone CRs, CR LF pairs and empty lines", loneCr + "\n\n\r\n" + loneCr},
      {"no final line end", plain + "<last>"},
      {"no final line end after a CR", crlf + "<last>\r"},
      {"a line longer than most ranges", plain + longLine + crlf},
      {"empty file", ""},
      {"one LF", "\n"},
  };
  const std::string body = plain + loneCr + crlf;
  for (std::size_t at : {std::size_t{0}, body.size() / 3, body.size() / 2, body.size()}) {
    // At a line start near `at`: the first line start at or after it.
    const std::size_t start = LineStartFrom(body, at);
    cases.push_back({"byte 26 at the line start at " + std::to_string(start),
                     body.substr(0, start) + "\x1a" + body.substr(start)});
  }
  cases.push_back({"byte 26 inside a line", plain + "<in\x1aside>\n" + crlf});
  cases.push_back({"byte 26 after a lone CR", "<a>\r\x1a<b>\n" + plain});
  cases.push_back({"two byte 26s", plain + "\x1a" + crlf + "\x1a" + plain});
  cases.push_back({"byte 26 ending the file", crlf + "\x1a"});
  return cases;
}

TEST(LineRangeTest, PartsJoinedInOrderAreOneRunForAnyTiling) {
  for (const FileCase& c : FileCases()) {
    for (const Tiling& tiling : Tilings(c.bytes.size())) {
      SCOPED_TRACE(c.name + ", " + tiling.name);
      ExpectPartsJoinToOneRun(c.bytes, tiling.ranges, 1);
    }
  }
}

// Several blocks to a part, on threads: each part is placed and read from its own first line.
TEST(LineRangeTest, LargePartsOnThreadsJoinToOneRun) {
  std::string bytes = Lines("x<n#>y\r\n", 400000);
  bytes.insert(LineStartFrom(bytes, bytes.size() * 3 / 4), "\x1a");
  for (unsigned count : {1u, 2u, 7u}) {
    SCOPED_TRACE("planned into " + std::to_string(count));
    ExpectPartsJoinToOneRun(bytes, PlanRanges(bytes.size(), count), 4);
  }
}

TEST(LineRangeTest, PlanTilesTheLengthInNearlyEqualRanges) {
  struct PlanCase {
    const char* name;
    unsigned long long length;
    unsigned count;
  };
  for (const PlanCase& c : {PlanCase{"even", 800, 8}, PlanCase{"uneven", 803, 8},
                            PlanCase{"more ranges than bytes", 3, 5}, PlanCase{"empty", 0, 2},
                            PlanCase{"one", 5ULL << 32, 1}}) {
    SCOPED_TRACE(c.name);
    const std::vector<ByteRange> ranges = PlanRanges(c.length, c.count);
    ASSERT_EQ(ranges.size(), c.count);
    unsigned long long start = 0;
    for (const ByteRange& range : ranges) {
      EXPECT_EQ(range.start, start);
      EXPECT_LE(range.end - range.start, c.length / c.count + 1);
      EXPECT_GE(range.end - range.start, c.length / c.count);
      start = range.end;
    }
    EXPECT_EQ(start, c.length);
  }
}

// A file that has shrunk since its length was counted fails as a read beyond its end, whether the
// missing bytes are met finding the range's lines or cutting them.
TEST(LineRangeTest, ShrunkFileFailsAsReadBeyondItsEnd) {
  const std::string bytes = Lines("x<n#>y\n", 40);
  MemoryFile file(bytes, bytes.size() + 100);
  const CutInput whole = file.Input();
  // Past the end: finding the first line fails; over it: cutting the lines does.
  for (ByteRange range : {ByteRange{bytes.size() + 10, bytes.size() + 50},
                          ByteRange{bytes.size() - 3, bytes.size() + 100}}) {
    SCOPED_TRACE(std::to_string(range.start));
    try {
      Cut(LinesInRange(whole, range), 1);
      FAIL() << "no failure";
    } catch (const ports::IoError& error) {
      EXPECT_EQ(error.code(), ports::kReadBeyondEndOfFile);
    }
  }
}

}  // namespace
}  // namespace extraction
