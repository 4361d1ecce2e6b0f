// Lines of every shape through a whole run: the input is read in blocks, a line's start is carried
// across a block's end, a line longer than a block is cut piece by piece and read again when it
// holds no prefix, and the work is spread over as many threads as the process may use. Every case
// runs on one processor, on two and on all, and must give the same bytes.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "extraction/cut_lines.h"
#include "extraction/extraction_rule.h"
#include "extraction/pipeline/look_ahead.h"
#include "extraction/search_run.h"
#include "extraction/status_limit.h"
#include "ports/io_error.h"
#include "support/files.h"
#include "support/processor_limit.h"
#include "support/temp_folder.h"
#include "support/test_ports.h"

namespace extraction {
namespace {

using support::ReadFile;
using support::WriteFile;

namespace fs = std::filesystem;

constexpr std::size_t kMiB = std::size_t{1} << 20;

// Where a difference lies, rather than megabytes of both sides.
std::string FirstDifference(const std::string& actual, const std::string& expected) {
  std::size_t at = 0;
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
  if (at == actual.size() && at == expected.size()) return "";
  return "sizes " + std::to_string(actual.size()) + " and " + std::to_string(expected.size()) +
         ", first difference at byte " + std::to_string(at);
}

class SearchRunShapesTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = support::MakeTempFolder("search-shapes"); }
  void TearDown() override { fs::remove_all(dir_); }

  std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }

  SearchSettings Settings(const std::string& templ) const {
    SearchSettings settings;
    settings.inputPath = PathOf("in.txt");
    settings.resultPath = PathOf("out.txt");
    settings.extractionTemplate = templ;
    settings.rewrite = true;
    return settings;
  }

  fs::path dir_;
  StatusMessages messages_;
  support::SilentStatusLine status_;
  support::RecordingShell shell_;
};

std::string Repeat(char c, std::size_t count) { return std::string(count, c); }

// Short lines that fill exactly `length` bytes, their cut appended to `expected`: whatever follows
// starts at a chosen place.
std::string ShortLinesUpTo(std::size_t length, std::string& expected) {
  std::string bytes;
  for (int i = 0; bytes.size() + 40 < length; ++i) {
    std::string name = std::to_string(i);
    name.insert(name.begin(), 'n');
    bytes.append("C:\\data\\").append(name).append(".txt\r\n");
    expected.append(name).append("\r\n");
  }
  std::string filler(length - bytes.size() - 2, 'f');
  bytes += filler + "\r\n";
  expected += filler + "\r\n";
  return bytes;
}

struct ShapeCase {
  std::string name;
  std::string input;
  std::string result;
};

// Lines long enough to be looked ahead through on other threads, in stretches that start
// kLookAheadAfter into the line, whatever they hold at and around the stretches' seams.
void AddLinesLookedAheadThrough(std::vector<ShapeCase>& cases) {
  constexpr std::size_t kStretch = pipeline::LookAhead::kStretch;
  // Where stretch `i` begins in a line that begins at a block's start.
  auto seam = [](std::size_t i) {
    return static_cast<std::size_t>(pipeline::kLookAheadAfter) + i * kStretch;
  };
  const std::size_t length = seam(4) + 123;
  const std::string x = Repeat('x', length);
  cases.push_back({"line looked ahead through, neither prefix nor suffix",
                   x + "\r\nC:\\data\\z.txt\r\n", x + "\r\nz\r\n"});
  {
    std::string withCrs = x;
    for (std::size_t at : {seam(1) - 1, seam(1), seam(2) + 5, seam(3) - 1}) withCrs[at] = '\r';
    auto withoutCrs = [](std::string bytes) {
      bytes.erase(std::remove(bytes.begin(), bytes.end(), '\r'), bytes.end());
      return bytes;
    };
    cases.push_back(
        {"CRs at stretches' seams, no prefix", withCrs + "\r\n", withoutCrs(withCrs) + "\r\n"});
    std::string withPrefix = withCrs;
    withPrefix.replace(seam(2) + 100, 8, "C:\\data\\");
    cases.push_back({"CRs at stretches' seams, a prefix after them", withPrefix + "\n",
                     withoutCrs(withPrefix.substr(seam(2) + 108)) + "\r\n"});
  }
  for (std::size_t before : {std::size_t{1}, std::size_t{7}, std::size_t{8}}) {
    std::string line = x;
    line.replace(seam(2) - before, 8, "C:\\data\\");
    line.replace(seam(3) + 10, 4, ".txt");
    cases.push_back(
        {"prefix across a stretch's seam, " + std::to_string(before) +
             " bytes before it, suffix two stretches on",
         line + "\r\n",
         line.substr(seam(2) - before + 8, seam(3) + 10 - (seam(2) - before + 8)) + "\r\n"});
  }
  {
    // More CRs after the seam than the bytes a stretch's start is read for: the prefix ends past
    // them.
    std::string line = x;
    const std::string crs(2 * kStatusLimit, '\r');
    line.replace(seam(2) - 3, 3, "C:\\");
    line.replace(seam(2), crs.size() + 5, crs + "data\\");
    cases.push_back({"prefix across a stretch's seam, CRs inside it", line + "\r\n",
                     line.substr(seam(2) + crs.size() + 5) + "\r\n"});
  }
  {
    // The prefix's first byte in every stretch: none is passed over.
    std::string line = x;
    for (std::size_t i = 0; seam(i) + 200 < length; ++i) line[seam(i) + 200] = 'C';
    cases.push_back(
        {"prefix's first byte in every stretch, no prefix", line + "\n", line + "\r\n"});
  }
  {
    const std::string cut = Repeat('k', 10);
    const std::string line = "C:\\data\\" + cut + ".txt" + Repeat('x', seam(4));
    cases.push_back({"cut ended early, stretches after it", line + "\r\nC:\\data\\u.txt\r\n",
                     cut + "\r\nu\r\n"});
    const std::string longCut = Repeat('k', seam(1) + 3);
    const std::string later = "C:\\data\\" + longCut + ".txt" + Repeat('x', 3 * kStretch);
    cases.push_back({"cut ended in a stretch, stretches after it", later + "\n", longCut + "\r\n"});
  }
  for (std::size_t at : {seam(2) - 1, seam(2), seam(3) - 1}) {
    const std::string line = Repeat('x', at);
    cases.push_back({"line looked ahead through ending at byte " + std::to_string(at) +
                         " of it, short lines after it",
                     line + "\nC:\\data\\w.txt\r\n" + Repeat('y', 2 * kStretch) + "\n",
                     line + "\r\nw\r\n" + Repeat('y', 2 * kStretch) + "\r\n"});
    cases.push_back({"byte 26 at byte " + std::to_string(at) + " of a line looked ahead through",
                     line + "\x1a" + Repeat('x', 2 * kStretch) + "\nC:\\data\\w.txt\r\n",
                     line + "\r\n"});
  }
  {
    // The threads that looked through the first line look through the second, whose stretches
    // begin elsewhere.
    std::string second = x;
    second.replace(seam(1) - 3, 8, "C:\\data\\");
    second[seam(2) + 9] = '\r';
    std::string expected = second.substr(seam(1) + 5);
    expected.erase(seam(2) + 9 - (seam(1) + 5), 1);
    cases.push_back({"two lines looked ahead through, one after the other",
                     x + "\n" + second + "\r\n", x + "\r\n" + expected + "\r\n"});
  }
  cases.push_back({"line looked ahead through up to the input's end, on a stretch's end",
                   Repeat('x', seam(3)), Repeat('x', seam(3)) + "\r\n"});
  {
    std::string expected;
    std::string input = ShortLinesUpTo(kMiB - 20, expected);
    input += x + "C:\\data\\e.txt\r\n";
    expected += "e\r\n";
    cases.push_back({"line looked ahead through after a block of short lines, prefix at its end",
                     input, expected});
  }
}

std::vector<ShapeCase> Shapes() {
  std::vector<ShapeCase> cases;
  const std::string x3 = Repeat('x', 3 * kMiB);
  cases.push_back({"long line, prefix at its start",
                   "C:\\data\\" + x3 + ".txt\r\nC:\\data\\b.txt\r\n", x3 + "\r\nb\r\n"});
  const std::string y = Repeat('y', 5 * kMiB / 2);
  cases.push_back(
      {"long line without prefix, suffix far in", y + ".txt" + Repeat('z', 10) + "\n", y + "\r\n"});
  const std::string w = Repeat('w', 2 * kMiB);
  cases.push_back({"long line with neither", w + "\r\nC:\\data\\c.txt", w + "\r\nc\r\n"});
  for (std::size_t before : {std::size_t{1}, std::size_t{4}, std::size_t{7}}) {
    cases.push_back(
        {"prefix across the first block's end, " + std::to_string(before) + " bytes before it",
         Repeat('p', kMiB - before) + "C:\\data\\kept.txt" + Repeat('q', 70000) + "\n",
         "kept\r\n"});
  }
  for (std::size_t before : {std::size_t{1}, std::size_t{3}}) {
    const std::string k = Repeat('k', 2 * kMiB - 8 - before);
    cases.push_back({"suffix across a block's end, " + std::to_string(before) + " bytes before it",
                     "C:\\data\\" + k + ".txt" + Repeat('r', 100) + "\n", k + "\r\n"});
  }
  for (std::size_t before : {std::size_t{1}, std::size_t{3}}) {
    const std::string k = Repeat('k', 2 * kMiB - before);
    cases.push_back(
        {"no prefix, suffix across a block's end, " + std::to_string(before) + " bytes before it",
         k + ".txt" + Repeat('r', 100) + "\n", k + "\r\n"});
  }
  const std::string a = Repeat('a', 3 * kMiB / 2);
  cases.push_back({"CRs inside a long line, one inside the prefix",
                   a + "\r" + a + "C:\\da\rta\\v.t\rxt\r\n", "v\r\n"});
  cases.push_back({"CR of a long line's end in one block, LF in the next",
                   Repeat('c', 2 * kMiB - 1) + "\r\nC:\\data\\d.txt\r\n",
                   Repeat('c', 2 * kMiB - 1) + "\r\nd\r\n"});
  const std::string m = Repeat('m', 3 * kMiB / 2);
  cases.push_back(
      {"byte 26 inside a long line", m + "\x1a" + "rest\r\nC:\\data\\e.txt\r\n", m + "\r\n"});
  cases.push_back({"byte 26 starting a line after a long one",
                   m + "\r\n\x1a" + "C:\\data\\f.txt\r\n", m + "\r\n"});
  {
    std::string expected;
    std::string input = ShortLinesUpTo(kMiB - 1, expected);
    // The line before ends in CR at the block's last byte and LF at the next block's first.
    input.back() = '\r';
    input += "\nC:\\data\\g.txt\r\n";
    expected += "g\r\n";
    cases.push_back({"CR LF split across blocks of short lines", input, expected});
  }
  {
    std::string expected;
    std::string input = ShortLinesUpTo(kMiB - 20, expected);
    const std::string longer = Repeat('l', 100000);
    input += "C:\\data\\" + longer + ".txt\r\nC:\\data\\h.txt";
    expected += longer + "\r\nh\r\n";
    cases.push_back({"line longer than what is carried, shorter than a block", input, expected});
  }
  {
    std::string expected;
    std::string input = ShortLinesUpTo(kMiB - 5, expected);
    input += "\r\r\r\r\r\r\r\r\rC:\\data\\i.txt\r\r\n";
    expected += "i\r\n";
    cases.push_back({"lone CRs across a block's end", input, expected});
  }
  {
    std::string expected;
    std::string input = ShortLinesUpTo(5 * kMiB / 2, expected);
    input += "C:\\data\\k.txt\x1a" + Repeat('s', 20) + "\r\n";
    std::string ignored;
    input += ShortLinesUpTo(2 * kMiB, ignored);
    expected += "k\r\n";
    cases.push_back({"byte 26 among short lines, blocks of them after it", input, expected});
  }
  {
    // Lines longer than the bytes a block's end is first looked for in.
    std::string input;
    std::string expected;
    for (int i = 0; input.size() < 3 * kMiB; ++i) {
      const std::string name = Repeat('0' + static_cast<char>(i % 10), 9000 + 37 * (i % 50));
      input += "C:\\data\\" + name + ".txt\r\n";
      expected += name + "\r\n";
    }
    cases.push_back({"lines of some kibibytes", input, expected});
  }
  // A byte 26 at a line's start ends the input, however the blocks around it are placed.
  cases.push_back(
      {"byte 26 first, a block and more of one line after it", "\x1a" + Repeat('x', kMiB), ""});
  cases.push_back({"byte 26 after one line, more than a block of one line after it",
                   "abc\n\x1a" + Repeat('x', kMiB + 1), "abc\r\n"});
  {
    std::string expected;
    std::string input = ShortLinesUpTo(4000, expected);
    std::string binary;
    for (std::size_t i = 0; binary.size() < 2 * kMiB; ++i) {
      const char c = static_cast<char>(i * 131 % 251);
      binary.push_back(c == '\n' ? 'b' : c);
    }
    cases.push_back({"byte 26 after CR LF lines, binary bytes without LF after it",
                     input + "\x1a" + binary, expected});
  }
  for (std::size_t at : {kMiB - 4096 - 1, kMiB - 1, kMiB, kMiB + 1}) {
    for (bool lineEndsAfter : {false, true}) {
      std::string expected;
      std::string input = ShortLinesUpTo(at, expected) + "\x1a";
      std::string ignored;
      input += lineEndsAfter ? ShortLinesUpTo(2 * kMiB, ignored) : Repeat('z', 2 * kMiB);
      cases.push_back({"byte 26 starting a line at byte " + std::to_string(at) +
                           (lineEndsAfter ? ", short lines after it" : ", one long line after it"),
                       input, expected});
    }
  }
  cases.push_back({"byte 26 starting a line after one longer than a block, more after it",
                   Repeat('m', 3 * kMiB / 2) + "\r\n\x1a" + Repeat('z', 2 * kMiB),
                   Repeat('m', 3 * kMiB / 2) + "\r\n"});
  AddLinesLookedAheadThrough(cases);
  cases.push_back({"small file", "C:\\data\\j.txt\r\nplain\n\r\n", "j\r\nplain\r\n\r\n"});
  cases.push_back({"one byte", "x", "x\r\n"});
  return cases;
}

TEST_F(SearchRunShapesTest, SameBytesWhateverTheShapeAndTheProcessors) {
  const std::vector<ShapeCase> cases = Shapes();
  for (unsigned processors : {1u, 2u, 0u}) {
    support::ProcessorLimit limit(processors);
    for (const ShapeCase& c : cases) {
      SCOPED_TRACE(c.name + (processors == 0
                                 ? ", all processors"
                                 : ", " + std::to_string(processors) + " processor(s)"));
      WriteFile(PathOf("in.txt"), c.input);
      RunSearch(Settings("C:\\data\\/*\\.txt"), messages_, status_, shell_);
      EXPECT_EQ(FirstDifference(ReadFile(PathOf("out.txt")), c.result), "");
    }
  }
}

// An input held in memory, read as a file that can be read at any offset, as a file read once in
// order, or as a pipe, whose length is not known.
enum class InputKind { kPlaced, kInOrder, kPipe };

struct NamedInputKind {
  const char* name;
  InputKind kind;
};
constexpr NamedInputKind kInputKinds[] = {{"placed", InputKind::kPlaced},
                                          {"read in order", InputKind::kInOrder},
                                          {"pipe", InputKind::kPipe}};

class StringSink : public CutSink {
 public:
  std::size_t WriteWithin(std::string_view bytes, std::chrono::milliseconds) override {
    bytes_.append(bytes);
    return bytes.size();
  }
  std::string bytes_;
};

// An input held in memory, read as the kind of input given. `beforeReadAgain`, where set, is
// called before every read again, with its offset and size, and may throw or wait.
class MemoryInput {
 public:
  using BeforeReadAgain = std::function<void(unsigned long long offset, std::size_t size)>;

  explicit MemoryInput(const std::string& bytes, BeforeReadAgain beforeReadAgain = {})
      : bytes_(bytes), beforeReadAgain_(std::move(beforeReadAgain)) {}

  // Valid while this lives.
  CutInput For(InputKind kind) {
    CutInput input;
    input.read = [this, kind](char* buffer, std::size_t size) {
      // A pipe brings its bytes in small reads.
      const std::size_t most = kind == InputKind::kPipe ? std::size_t{65536} : size;
      const std::size_t got = std::min({size, most, bytes_.size() - position_});
      std::memcpy(buffer, bytes_.data() + position_, got);
      position_ += got;
      return got;
    };
    if (kind != InputKind::kPipe) input.length = bytes_.size();
    if (kind == InputKind::kPlaced) {
      input.readAgain = [this](unsigned long long offset, char* buffer, std::size_t size) {
        if (beforeReadAgain_) beforeReadAgain_(offset, size);
        const std::size_t at =
            static_cast<std::size_t>(std::min<unsigned long long>(offset, bytes_.size()));
        const std::size_t got = std::min(size, bytes_.size() - at);
        std::memcpy(buffer, bytes_.data() + at, got);
        return got;
      };
    }
    return input;
  }

 private:
  const std::string& bytes_;
  BeforeReadAgain beforeReadAgain_;
  std::size_t position_ = 0;
};

const TemplateParts& DataTemplate() {
  static const TemplateParts parts = ParseTemplate("C:\\data\\/*\\.txt", "/*\\", "%n", false);
  return parts;
}

void CutInMemory(const std::string& bytes, InputKind kind, unsigned workers, CutSink& sink,
                 const CutReport& report) {
  MemoryInput memory(bytes);
  CutOptions options;
  options.workers = workers;
  WriteCutLines(memory.For(kind), DataTemplate(), sink, report, options);
}

std::string CutInMemory(const std::string& bytes, InputKind kind, unsigned workers) {
  StringSink sink;
  CutInMemory(bytes, kind, workers, sink, {});
  return sink.bytes_;
}

// Takes every call's bytes up to the failing one, which throws.
class FailingSink : public CutSink {
 public:
  explicit FailingSink(int failingCall) : failingCall_(failingCall) {}
  std::size_t WriteWithin(std::string_view bytes, std::chrono::milliseconds) override {
    if (calls_++ == failingCall_) throw ports::IoError(ports::kDiskFull);
    bytes_.append(bytes);
    return bytes.size();
  }
  std::string bytes_;

 private:
  int failingCall_;
  int calls_ = 0;
};

TEST(CutLinesPathsTest, SameBytesOnEveryPathAndForEveryKindOfInput) {
  const std::vector<ShapeCase> cases = Shapes();
  for (const NamedInputKind& k : kInputKinds) {
    for (unsigned workers : {1u, 2u, 8u}) {
      for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.name + ", " + k.name + ", " + std::to_string(workers) + " worker(s)");
        EXPECT_EQ(FirstDifference(CutInMemory(c.input, k.kind, workers), c.result), "");
      }
    }
  }
}

// Whichever thread writes the blocks, a failure of the result ends the run with it, the caller
// alone hears of it, once, on its own thread, and nothing is written after it.
TEST(CutLinesPathsTest, AFailingResultEndsTheRunOnEveryPath) {
  std::string input;
  for (int i = 0; i < 400000; ++i) input += "C:\\data\\file" + std::to_string(i) + ".txt\r\n";
  const std::thread::id caller = std::this_thread::get_id();
  for (const NamedInputKind& k : kInputKinds) {
    for (unsigned workers : {1u, 2u, 8u}) {
      const std::string whole = CutInMemory(input, k.kind, workers);
      for (int failingCall : {0, 3}) {
        SCOPED_TRACE(std::string(k.name) + ", " + std::to_string(workers) + " worker(s), write " +
                     std::to_string(failingCall) + " failing");
        FailingSink sink(failingCall);
        int failuresTold = 0;
        bool toldOnCaller = true;
        CutReport report;
        report.writeFailed = [&] {
          ++failuresTold;
          toldOnCaller = toldOnCaller && std::this_thread::get_id() == caller;
        };
        report.readFailed = [](const std::string*) { ADD_FAILURE() << "a read failure told"; };
        try {
          CutInMemory(input, k.kind, workers, sink, report);
          ADD_FAILURE() << "the run succeeded";
        } catch (const ports::IoError& error) {
          EXPECT_EQ(error.code(), ports::kDiskFull);
        }
        EXPECT_EQ(failuresTold, 1);
        EXPECT_TRUE(toldOnCaller);
        EXPECT_EQ(FirstDifference(sink.bytes_, whole.substr(0, sink.bytes_.size())), "");
      }
    }
  }
}

// A read that fails while a long line is looked ahead through: the reader reads that stretch
// itself, so the run fails only where the failure lasts, and one past the line's end is no
// failure of the run.
TEST(CutLinesPathsTest, AReadFailingAheadOfTheReaderFailsTheRunOnlyWhereItLasts) {
  constexpr std::size_t kStretch = pipeline::LookAhead::kStretch;
  const std::size_t lineStretches = static_cast<std::size_t>(pipeline::kLookAheadAfter) / kStretch;
  const std::string line = Repeat('x', (lineStretches + 3) * kStretch + 100);
  const std::string bytes = line + "\r\n" + Repeat('y', 2 * kStretch) + "\n";
  struct Case {
    const char* name;
    std::size_t failAt;
    int failures;
    bool runFails;
  } cases[] = {
      {"inside the line, once", (lineStretches + 1) * kStretch + 5000, 1, false},
      {"inside the line, every time", (lineStretches + 1) * kStretch + 5000, 1 << 30, true},
      {"past the line's end, once", line.size() + kStretch, 1, false},
  };
  for (const Case& c : cases) {
    for (unsigned workers : {2u, 8u}) {
      SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(workers) + " workers");
      std::atomic<int> failuresLeft(c.failures);
      MemoryInput memory(bytes, [&](unsigned long long offset, std::size_t size) {
        if (offset <= c.failAt && c.failAt < offset + size && failuresLeft.fetch_sub(1) > 0) {
          throw ports::IoError(ports::kFileAccessDenied);
        }
      });
      const CutInput input = memory.For(InputKind::kPlaced);
      StringSink sink;
      CutOptions options;
      options.workers = workers;
      const TemplateParts& parts = DataTemplate();
      if (c.runFails) {
        try {
          WriteCutLines(input, parts, sink, {}, options);
          ADD_FAILURE() << "the run did not fail";
        } catch (const ports::IoError& error) {
          EXPECT_EQ(error.code(), ports::kFileAccessDenied);
        }
      } else {
        WriteCutLines(input, parts, sink, {}, options);
        EXPECT_EQ(FirstDifference(sink.bytes_, line + "\r\n" + Repeat('y', 2 * kStretch) + "\r\n"),
                  "");
      }
    }
  }
}

// The caller stops the run while the reader waits for the threads that look ahead through a line
// they read slowly: the run ends with the caller's stop, its threads with it.
TEST(CutLinesPathsTest, ARunStoppedWhileALongLineIsLookedAheadThroughEnds) {
  struct Stopped {};
  const std::string bytes = Repeat('x', static_cast<std::size_t>(pipeline::kLookAheadAfter) +
                                            16 * pipeline::LookAhead::kStretch) +
                            "\r\n";
  MemoryInput memory(bytes, [](unsigned long long offset, std::size_t) {
    if (offset >= pipeline::kLookAheadAfter) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  StringSink sink;
  CutReport report;
  // Once the line has been read into for a while.
  int asked = 0;
  report.progress = [&](const std::string*) {
    if (++asked == 20) throw Stopped{};
  };
  CutOptions options;
  options.workers = 4;
  EXPECT_THROW(WriteCutLines(memory.For(InputKind::kPlaced), DataTemplate(), sink, report, options),
               Stopped);
  EXPECT_EQ(sink.bytes_, "");
}

// Named pipes in the file system are POSIX's; Windows has none a path can make.
#ifndef _WIN32
TEST_F(SearchRunShapesTest, LongLinesOfAPipeAreHeld) {
  const std::string fifo = PathOf("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string noPrefix = Repeat('n', 3 * kMiB) + ".txt" + Repeat('o', 5);
  const std::string afterPrefix = Repeat('s', 2 * kMiB);
  // Opened for writing before the run opens it, so that its first bytes are there in time
  // however slowly threads are scheduled.
  const int fd = ::open(fifo.c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  const std::string bytes =
      noPrefix + "\r\n" + "C:\\data\\" + afterPrefix + ".txt\nC:\\data\\t.txt\n";
  std::thread writer([fd, &bytes] {
    for (std::string_view rest = bytes; !rest.empty();) {
      ssize_t written = ::write(fd, rest.data(), rest.size());
      if (written <= 0) break;
      rest.remove_prefix(static_cast<std::size_t>(written));
    }
    ::close(fd);
  });
  SearchSettings settings = Settings("C:\\data\\/*\\.txt");
  settings.inputPath = fifo;
  RunSearch(settings, messages_, status_, shell_);
  writer.join();
  EXPECT_EQ(FirstDifference(ReadFile(PathOf("out.txt")),
                            Repeat('n', 3 * kMiB) + "\r\n" + afterPrefix + "\r\nt\r\n"),
            "");
}

// Holds one end of a pipe open, without using it, until the run has ended, or for 20 s at most: a
// run that cannot be stopped then ends when the pipe goes, and the test fails rather than hangs.
class StalledEnd {
 public:
  explicit StalledEnd(int fd)
      : fd_(fd), thread_([this] {
          std::unique_lock lock(mutex_);
          gaveUp_ = !released_.wait_for(lock, std::chrono::seconds(20), [&] { return done_; });
          ::close(fd_);
        }) {}
  ~StalledEnd() { Release(); }
  StalledEnd(const StalledEnd&) = delete;
  StalledEnd& operator=(const StalledEnd&) = delete;

  // Whether the run had still not ended when the pipe went.
  bool Release() {
    if (thread_.joinable()) {
      {
        std::lock_guard lock(mutex_);
        done_ = true;
      }
      released_.notify_one();
      thread_.join();
    }
    return gaveUp_;
  }

 private:
  int fd_;
  std::mutex mutex_;
  std::condition_variable released_;
  bool done_ = false;
  bool gaveUp_ = false;
  std::thread thread_;
};

TEST_F(SearchRunShapesTest, ARunWaitingOnAStalledPipeCanBeStopped) {
  const std::string fifo = PathOf("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Far more than a pipe holds, so that writing to a pipe nobody reads from comes to a stop.
  std::string lines;
  for (int i = 0; i < 200000; ++i) lines += "C:\\data\\a.txt\r\n";
  WriteFile(PathOf("in.txt"), lines);
  for (bool stalledResult : {false, true}) {
    for (unsigned processors : {1u, 2u, 0u}) {
      SCOPED_TRACE(std::string(stalledResult ? "result" : "input") + " pipe, " +
                   (processors == 0 ? "all" : std::to_string(processors)) + " processor(s)");
      support::ProcessorLimit limit(processors);
      SearchSettings settings = Settings("C:\\data\\/*\\.txt");
      WriteFile(PathOf("out.txt"), "kept\r\n");
      int fd = -1;
      if (stalledResult) {
        // A reader that never reads.
        settings.resultPath = fifo;
        fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(fd, 0);
      } else {
        // A writer that brings one line, then neither writes nor closes.
        settings.inputPath = fifo;
        fd = ::open(fifo.c_str(), O_RDWR);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, lines.data(), 15), 15);
      }
      StalledEnd stalled(fd);
      // Going on a few times, then stopping: the run must still be asking while it waits.
      support::ScriptedProgress progress(3);
      ports::RunOutcome outcome = ports::RunOutcome::kFinished;
      try {
        outcome = RunSearch(settings, messages_, status_, shell_, progress);
      } catch (const ports::IoError& error) {
        ADD_FAILURE() << "failed with code " << error.code();
      }
      EXPECT_FALSE(stalled.Release());
      EXPECT_EQ(outcome, ports::RunOutcome::kStopped);
      EXPECT_EQ(ReadFile(PathOf("out.txt")), "kept\r\n");
    }
  }
}
#endif  // _WIN32

TEST_F(SearchRunShapesTest, SameFileAppendReadsALongLineAgainFromTheOldContent) {
  const std::string line = Repeat('v', 3 * kMiB) + ".txt";
  WriteFile(PathOf("in.txt"), line + "\r\n");
  SearchSettings settings = Settings("C:\\data\\/*\\.txt");
  settings.resultPath = settings.inputPath;
  settings.rewrite = false;
  RunSearch(settings, messages_, status_, shell_);
  EXPECT_EQ(
      FirstDifference(ReadFile(PathOf("in.txt")), line + "\r\n" + Repeat('v', 3 * kMiB) + "\r\n"),
      "");
}

}  // namespace
}  // namespace extraction
