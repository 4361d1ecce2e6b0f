/*
 * Drives RunSearch end to end on real files in a temp folder and compares the bytes of the result,
 * the status texts in order, and what the shell was asked to open. Run covers the plain call;
 * tests that stop a run or need its outcome call RunSearch directly with a progress object. The
 * recorders gather over all runs of one test, so a test that runs more than once clears them
 * before it looks at a later run. Cases built on links, ownership, signals or named pipes are
 * compiled for POSIX only.
 */
#include "extraction/search_run.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/result_file.h"
#include "support/files.h"
#include "support/temp_folder.h"
#include "support/test_ports.h"

namespace extraction {
namespace {

using support::ReadFile;
using support::WriteFile;

using namespace std::string_literals;
namespace fs = std::filesystem;

// Copies each text, since a string_view need not outlive the call, and keeps them in order so that
// a test can compare the whole sequence or just the last one.
class RecordingStatusLine : public ports::StatusLine {
 public:
  void SetText(std::string_view text) override { texts.emplace_back(text); }
  std::vector<std::string> texts;
};

class SearchRunTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = support::MakeTempFolder("search-run"); }
  void TearDown() override { fs::remove_all(dir_); }

  std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }

  // Passes no progress object and drops whatever RunSearch returns, so it suits runs that are
  // meant to go to their end.
  void Run(const SearchSettings& settings) { RunSearch(settings, messages_, status_, shell_); }

  SearchSettings Settings(const std::string& templ = "/*\\", bool rewrite = false) const {
    SearchSettings settings;
    settings.inputPath = PathOf("in.txt");
    settings.resultPath = PathOf("out.txt");
    settings.extractionTemplate = templ;
    settings.rewrite = rewrite;
    return settings;
  }

  fs::path dir_;
  StatusMessages messages_;
  RecordingStatusLine status_;
  support::RecordingShell shell_;
};

// An empty resultBefore means that no result file exists before the run, which is not the same as
// an existing file with nothing in it.
struct FileCase {
  const char* name;
  std::string input;
  std::string templ;
  bool rewrite;
  std::optional<std::string> resultBefore;
  std::string resultAfter;
};

// Every line written ends in CR LF, whatever ended it in the input. Prefix and suffix are cut
// independently: "no prefix here.txt" still loses its .txt, and in ".txt C:\data\a.txt" the suffix
// is looked for after the prefix, which gives a.
TEST_F(SearchRunTest, WritesCutLinesByteForByte) {
  // The literals are split after \x1a and \x00 because a hex escape would otherwise swallow the
  // letters that follow, d, e, f and b being hex digits. The s suffix keeps the bytes after a NUL,
  // which a plain literal would lose when made into a string.
  const FileCase cases[] = {
      {"no final line end", "a\r\nb", "/*\\", true, {}, "a\r\nb\r\n"},
      {"LF and empty lines", "a\n\nb\r\n", "/*\\", true, {}, "a\r\n\r\nb\r\n"},
      {"lone CR dropped", "a\rb\n", "/*\\", true, {}, "ab\r\n"},
      {"end mark ends the input",
       "abc\x1a"
       "def\r\nghi\r\n",
       "/*\\",
       true,
       {},
       "abc\r\n"},
      {"NUL is an ordinary byte",
       "a\x00"
       "b\n"s,
       "/*\\",
       true,
       {},
       "a\x00"
       "b\r\n"s},
      {"cut by the template",
       "C:\\data\\notes.txt\r\nno prefix here.txt\r\n.txt C:\\data\\a.txt\r\n",
       "C:\\data\\/*\\.txt",
       true,
       {},
       "notes\r\nno prefix here\r\na\r\n"},
      {"rewrite empties an existing result", "x\n", "/*\\", true, "old\r\nlines\r\n", "x\r\n"},
      {"append after a line end", "a\nb\n", "/*\\", false, "x\r\n", "x\r\na\r\nb\r\n"},
      {"append joins a last line without line end", "a\n", "/*\\", false, "x", "xa\r\n"},
      {"append creates a missing result", "a\n", "/*\\", false, {}, "a\r\n"},
      {"empty input, rewrite: empty result", "", "/*\\", true, "x\r\n", ""},
      {"empty input, append: result unchanged", "", "/*\\", false, "x\r\n", "x\r\n"},
      {"empty input, no result yet: an empty one", "", "/*\\", false, {}, ""},
  };
  for (const FileCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this, the result of the case before would still be there, and the append cases would
    // add to it.
    fs::remove(PathOf("out.txt"));
    WriteFile(PathOf("in.txt"), c.input);
    if (c.resultBefore) WriteFile(PathOf("out.txt"), *c.resultBefore);
    status_.texts.clear();
    Run(Settings(c.templ, c.rewrite));
    ASSERT_TRUE(fs::exists(PathOf("out.txt")));
    EXPECT_EQ(ReadFile(PathOf("out.txt")), c.resultAfter);
    EXPECT_EQ(status_.texts.back(), "Search is finished");
  }
}

TEST_F(SearchRunTest, MissingInputLeavesTheResultAlone) {
  fs::create_directory(PathOf("folder"));
  // The elements of a braced list in a range-for must share one type, hence ""s beside the strings
  // from PathOf.
  for (const std::string& input : {PathOf("missing.txt"), ""s, PathOf("folder")}) {
    SCOPED_TRACE(input);
    status_.texts.clear();
    // Rewrite and showResult are both on, so the checks show that a run without a readable input
    // neither creates a result nor opens one.
    SearchSettings settings = Settings("/*\\", true);
    settings.inputPath = input;
    settings.showResult = true;
    Run(settings);
    EXPECT_EQ(status_.texts, (std::vector<std::string>{"", "0 string found"}));
    EXPECT_FALSE(fs::exists(PathOf("out.txt")));
    EXPECT_TRUE(shell_.opened.empty());
  }
}

TEST_F(SearchRunTest, ReportsWithTheGivenMessages) {
  WriteFile(PathOf("in.txt"), "a\n");
  // The order is the line found, the place saved to, the finish and the empty search; the expected
  // texts below depend on it.
  messages_ = {"Gefunden: ", "Gespeichert in: ", "Fertig", "Nichts"};
  Run(Settings());
  const std::string savedIn = "Gespeichert in: " + PathOf("out.txt");
  // The finish and save texts come first, then the line found, then both again in reverse. The
  // leading empty text clears the status line at the start.
  EXPECT_EQ(status_.texts,
            (std::vector<std::string>{"", "Fertig", savedIn, "Gefunden: a", savedIn, "Fertig"}));
  status_.texts.clear();
  SearchSettings settings = Settings();
  settings.inputPath = PathOf("missing.txt");
  Run(settings);
  EXPECT_EQ(status_.texts.back(), "Nichts");
}

TEST_F(SearchRunTest, PlainRunShowsTheLastLineReadBeforeTheFinalTexts) {
  // Three mebibytes, so that the input spans several of the pieces it is read in and the line
  // shown has to come from the last of them.
  std::string manyBlocks;
  while (manyBlocks.size() < (std::size_t{3} << 20)) manyBlocks += "some line\r\n";
  struct Case {
    const char* name;
    std::string input;
    std::optional<std::string> shown;  // message 1 and the line, when one was read
  } cases[] = {
      {"one line", "a\n", "Found: a"},
      {"no line end at the end", "a\r\nb", "Found: a"},
      {"blocks of lines, cut on threads", manyBlocks + "last\r\n", "Found: last"},
      {"empty input", "", std::nullopt},
  };
  // The line shown is the last one that had a line end: for "a\r\nb" that is a, although b is
  // written to the result too.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(PathOf("in.txt"), c.input);
    status_.texts.clear();
    Run(Settings("/*\\", true));
    const std::string savedIn = "Save in: " + PathOf("out.txt");
    std::vector<std::string> expected = {"", "Search is finished", savedIn};
    // With no line read, the found text and the second save text both drop out, leaving four texts
    // instead of six.
    if (c.shown) {
      expected.push_back(*c.shown);
      expected.push_back(savedIn);
    }
    expected.push_back("Search is finished");
    EXPECT_EQ(status_.texts, expected);
  }
}

TEST_F(SearchRunTest, SameFileAppendReadsOnlyTheOldLines) {
  WriteFile(PathOf("in.txt"), "C:\\data\\a.txt\r\nC:\\data\\b.txt\r\n");
  SearchSettings settings = Settings("C:\\data\\/*\\.txt", false);
  // Input and result are one file, so a run that read on into its own output would find more lines
  // than were there at its start.
  settings.resultPath = settings.inputPath;
  Run(settings);
  EXPECT_EQ(ReadFile(PathOf("in.txt")), "C:\\data\\a.txt\r\nC:\\data\\b.txt\r\na\r\nb\r\n");
  // The second run reads four lines: the two paths, cut to a and b, and the a and b of the first
  // run, which pass unchanged. It adds four lines, making eight in all.
  Run(settings);
  EXPECT_EQ(ReadFile(PathOf("in.txt")),
            "C:\\data\\a.txt\r\nC:\\data\\b.txt\r\na\r\nb\r\na\r\nb\r\na\r\nb\r\n");
}

// Links and permission bits as POSIX has them; Windows' own rows are in its failure tests.
#ifndef _WIN32
TEST_F(SearchRunTest, SameFileRewriteReplacesItInPlace) {
  const std::string input = PathOf("in.txt");
  WriteFile(input, "key=1\nkey=2\n");
  fs::permissions(input, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::create_symlink(input, PathOf("link.txt"));
  // With a second name on the file, replacing it by rename would leave hard.txt with the old
  // content, so this is the case for rewriting in place.
  fs::create_hard_link(input, PathOf("hard.txt"));
  // The second pass names the result through the symbolic link: the run has to see that it leads
  // to the input, and must write through it without turning the link into a plain file.
  for (const std::string& result : {input, PathOf("link.txt")}) {
    SCOPED_TRACE(result);
    // The pass before has already cut these lines, so the input is set up again.
    WriteFile(input, "key=1\nkey=2\n");
    SearchSettings settings = Settings("key=/*\\", true);
    settings.resultPath = result;
    Run(settings);
    EXPECT_EQ(ReadFile(input), "1\r\n2\r\n");
    EXPECT_TRUE(fs::is_symlink(PathOf("link.txt")));
    EXPECT_EQ(fs::status(input).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // The full listing shows that no helper file stays behind in the folder.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"hard.txt", "in.txt", "link.txt"}));
  }
}
#endif  // _WIN32

#ifndef _WIN32
// A rewrite in place killed for real, then the result written anew by the user: the search that
// follows keeps the user's bytes, and says in its last status where the former ones went.
TEST_F(SearchRunTest, FormerContentKeptAfterAKilledRunIsNamedInTheLastStatus) {
  WriteFile(PathOf("out.txt"), "former\r\n");
  // The second name makes the rewrite go in place, where the former content would be lost by a
  // kill if it were not kept elsewhere.
  fs::create_hard_link(PathOf("out.txt"), PathOf("second.txt"));
  // The child must never return into the test runner, or the remaining tests would run twice. It
  // ends by SIGKILL, which lets no destructor tidy up, or by _exit if opening or writing the
  // result throws.
  const pid_t child = ::fork();
  if (child == 0) {
    try {
      platform::ResultFile killed(PathOf("out.txt"), ports::ResultMode::kRewrite);
      killed.Write("half of the new lines\r\n");
      ::raise(SIGKILL);
    } catch (...) {
    }
    ::_exit(1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // Tells the intended kill from the _exit(1) taken when the result file could not be opened or
  // written.
  ASSERT_TRUE(WIFSIGNALED(status));
  WriteFile(PathOf("out.txt"), "the user's edit\r\n");
  WriteFile(PathOf("in.txt"), "new\n");
  // This run appends, so the user's line stays in front of the new one while the content from
  // before the kill turns up in out.former.txt.
  Run(Settings());
  EXPECT_EQ(ReadFile(PathOf("out.txt")), "the user's edit\r\nnew\r\n");
  EXPECT_EQ(ReadFile(PathOf("out.former.txt")), "former\r\n");
  ASSERT_FALSE(status_.texts.empty());
  EXPECT_EQ(status_.texts.back(),
            "Search is finished (former content kept in " + PathOf("out.former.txt") + ")");
}
#endif

TEST_F(SearchRunTest, ShowsTheResultOnlyWhenAskedAndAfterItIsComplete) {
  WriteFile(PathOf("in.txt"), "a\nb\n");
  Run(Settings());
  EXPECT_TRUE(shell_.opened.empty());
  // Rewrites, because the first run has already left both lines in the result; appending would
  // give four.
  SearchSettings settings = Settings("/*\\", true);
  settings.showResult = true;
  Run(settings);
  EXPECT_EQ(shell_.opened, (std::vector<std::string>{PathOf("out.txt")}));
  // The shell records the content at the moment of opening, so this fails if the result is opened
  // before its last line is written.
  EXPECT_EQ(shell_.contentWhenOpened, "a\r\nb\r\n");
}

TEST_F(SearchRunTest, LinesAcrossReadChunks) {
  // Long enough for many reads, with lines of every length around the chunk boundaries.
  std::string input;
  std::string expected;
  // Names run from 0 to 96 letters, followed by the counter, so line lengths keep shifting against
  // the chunk size. For i = 1 the line is C:\data\b1.txt with CR LF and gives b1; each third line,
  // from i = 0 on, ends in a bare LF.
  for (int i = 0; input.size() < (std::size_t{5} << 20); ++i) {
    std::string name(static_cast<std::size_t>(i % 97), static_cast<char>('a' + i % 26));
    input += "C:\\data\\" + name + std::to_string(i) + ".txt" + (i % 3 ? "\r\n" : "\n");
    expected += name + std::to_string(i) + "\r\n";
  }
  // One line longer than several chunks, with neither prefix nor suffix, which has to come through
  // whole.
  input += std::string(3 << 20, 'z') + "\r\n";
  expected += std::string(3 << 20, 'z') + "\r\n";
  WriteFile(PathOf("in.txt"), input);
  Run(Settings("C:\\data\\/*\\.txt", true));
  // Compared inside EXPECT_TRUE so that a failure does not print megabytes of text.
  EXPECT_TRUE(ReadFile(PathOf("out.txt")) == expected);
}

TEST_F(SearchRunTest, LineEndsAroundMebibyteBoundaries) {
  // The input is read and cut in pieces of a mebibyte; every way a line end can fall around the
  // seam must give the same lines.
  for (std::size_t seam : {std::size_t{1} << 20, std::size_t{2} << 20}) {
    // Here at is the offset of the first byte of the line end. From seam - 3, where even CR CR LF
    // fits before the seam, to seam + 1, where the line itself crosses it; at seam - 1 a CR LF is
    // split in two.
    for (std::size_t at = seam - 3; at <= seam + 1; ++at) {
      for (const std::string& lineEnd : {"\n"s, "\r\n"s, "\r\r\n"s}) {
        SCOPED_TRACE("line end at " + std::to_string(at) + ", " + std::to_string(lineEnd.size()));
        std::string filler(at, 'x');
        // Overwrites eight characters with the eight of the prefix, so the length stays the same
        // and the line end still falls at the chosen offset.
        filler.replace(0, 8, "C:\\data\\");
        WriteFile(PathOf("in.txt"), filler + lineEnd + "C:\\data\\b.txt" + lineEnd + "tail");
        Run(Settings("C:\\data\\/*\\.txt", true));
        EXPECT_TRUE(ReadFile(PathOf("out.txt")) == filler.substr(8) + "\r\nb\r\ntail\r\n");
      }
    }
  }
}

// Named pipes in the file system are POSIX's; Windows has none a path can make.
#ifndef _WIN32
TEST_F(SearchRunTest, ReadsAnInputThatCannotBeReadTwice) {
  const std::string fifo = PathOf("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Opening a named pipe for writing blocks until a reader opens it, so the writer needs a thread
  // of its own beside the run.
  std::thread writer([&] {
    WriteFile(fifo,
              "map(a)\r\nmap(b)\x1a"
              "map(c)\r\n");
  });
  SearchSettings settings = Settings("map(/*\\)", true);
  settings.inputPath = fifo;
  Run(settings);
  writer.join();
  // The end mark counts in a pipe as well: map(c) comes after it and is left out.
  EXPECT_EQ(ReadFile(PathOf("out.txt")), "a\r\nb\r\n");
}

using support::ScriptedProgress;

// An input that arrives slowly, so that the run is still reading when it is asked how it goes. A
// run that stops closes the pipe early: the rest of the feed goes nowhere.
void FeedSlowly(const std::string& fifo, int lines) {
  ::signal(SIGPIPE, SIG_IGN);
  // With SIGPIPE ignored, a write after the reader has gone only puts the stream in a failed
  // state, and the loop runs out quietly instead of the signal ending the test process.
  std::ofstream out(fifo, std::ios::binary);
  for (int i = 0; i < lines; ++i) {
    // The flush sends each line off at once; left in the buffer, the whole feed would arrive
    // together at the end.
    out << "map(" << i << ")\r\n" << std::flush;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

TEST_F(SearchRunTest, ProgressSeesTheLineBeingReadAndCanStopTheRun) {
  const std::string fifo = PathOf("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  SearchSettings settings = Settings("map(/*\\)", true);
  settings.inputPath = fifo;
  settings.showResult = true;

  {
    SCOPED_TRACE("going on to the end");
    std::thread writer(FeedSlowly, fifo, 20);
    ScriptedProgress progress(1000);
    EXPECT_EQ(RunSearch(settings, messages_, status_, shell_, progress),
              ports::RunOutcome::kFinished);
    writer.join();
    EXPECT_GT(progress.calls, 0);
    // Progress shows the line as it was read, with the map( that the template cuts from the
    // result.
    EXPECT_TRUE(std::any_of(status_.texts.begin(), status_.texts.end(),
                            [](const std::string& t) { return t.rfind("Found: map(", 0) == 0; }));
    EXPECT_EQ(status_.texts.back(), "Search is finished");
    EXPECT_EQ(shell_.opened.size(), 1u);
  }
  {
    SCOPED_TRACE("stopped at the first call");
    // Replaces the result of the first run, so that any trace of the stopped rewrite would show.
    WriteFile(PathOf("out.txt"), "kept\r\n");
    std::thread writer(FeedSlowly, fifo, 20);
    ScriptedProgress progress(0);
    // The recorders still hold the finished run, whose texts and opened file would spoil the
    // checks below.
    status_.texts.clear();
    shell_.opened.clear();
    EXPECT_EQ(RunSearch(settings, messages_, status_, shell_, progress),
              ports::RunOutcome::kStopped);
    writer.join();
    EXPECT_EQ(progress.calls, 1);
    // A stopped run leaves the status line empty instead of showing a finish text.
    EXPECT_EQ(status_.texts.back(), "");
    EXPECT_TRUE(shell_.opened.empty());
    EXPECT_EQ(ReadFile(PathOf("out.txt")), "kept\r\n");
  }
}
#endif  // _WIN32

// Lines that grow by a CR each when cut, so that every block of the run writes something.
std::string LinesOfSize(std::size_t size) {
  // Whole lines of 17 bytes are added, so the size is rounded up: asking for 20 gives 34.
  std::string lines;
  while (lines.size() < size) lines += "0123456789abcdef\n";
  return lines;
}

// Only the POSIX rows below use it.
[[maybe_unused]] std::string WithCrLf(const std::string& lines) {
  // Expects bare LF line ends; a CR LF in the input would come out as CR CR LF.
  std::string cut;
  for (char c : lines) {
    if (c == '\n') cut += '\r';
    cut += c;
  }
  return cut;
}

// Stops the run at its first progress call once it has begun to write the result. Showing that
// step takes a while, so that the run is due to ask again by its first block written.
class StopWhileSaving : public ports::StatusLine, public ports::RunProgress {
 public:
  void SetText(std::string_view text) override {
    texts.emplace_back(text);
    // Matches the default save message. Under other messages the flag would never be set and the
    // run would go to its end.
    if (text.starts_with("Save in: ")) {
      saving = true;
      std::this_thread::sleep_for(2 * ports::kProgressInterval);
    }
  }
  bool KeepGoing() override {
    // Notes whether the stop fell in the writing phase, so that a test can tell it from a run that
    // was never stopped there.
    stoppedWhileSaving = saving;
    return !saving;
  }
  std::vector<std::string> texts;
  bool saving = false;
  bool stoppedWhileSaving = false;
};

TEST_F(SearchRunTest, StoppedWhileWritingLeavesEveryFileAsItWas) {
  // Large enough that much is still unwritten when the stop comes after the first block.
  const std::string input = LinesOfSize(std::size_t{3} << 20);
  const std::string earlier = "earlier result\r\n";
  struct Case {
    const char* name;
    const char* result;
    bool rewrite;
    bool secondName;  // of the result, so that it is rewritten in place
  };
  const Case cases[] = {
      {"rewrite another file", "out.txt", true, false},
      {"rewrite another file in place", "out.txt", true, true},
      {"rewrite the input itself", "in.txt", true, false},
      {"rewrite the input itself in place", "in.txt", true, true},
      {"append to another file", "out.txt", false, false},
      {"append to the input itself", "in.txt", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from an empty folder, as the listing at the end has to account for every
    // name in it.
    fs::remove_all(dir_);
    fs::create_directory(dir_);
    WriteFile(PathOf("in.txt"), input);
    WriteFile(PathOf("out.txt"), earlier);
    if (c.secondName) fs::create_hard_link(PathOf(c.result), PathOf("second.txt"));
    SearchSettings settings = Settings("/*\\", c.rewrite);
    settings.resultPath = PathOf(c.result);
    settings.showResult = true;
    StopWhileSaving stopper;
    EXPECT_EQ(RunSearch(settings, messages_, stopper, shell_, stopper),
              ports::RunOutcome::kStopped);
    // Without this check, a run stopped while still reading would pass the rest, having put no
    // file at risk.
    EXPECT_TRUE(stopper.stoppedWhileSaving);
    EXPECT_EQ(stopper.texts.back(), "");
    EXPECT_TRUE(shell_.opened.empty());
    EXPECT_TRUE(ReadFile(PathOf("in.txt")) == input);
    EXPECT_EQ(ReadFile(PathOf("out.txt")), earlier);
    // Neither a half-written new file nor a copy of the former content may remain after a stop.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    std::vector<std::string> expected = {"in.txt", "out.txt"};
    if (c.secondName) expected.push_back("second.txt");
    EXPECT_EQ(names, expected);
  }
}

// Owners, groups, inode numbers and named pipes as POSIX has them.
#ifndef _WIN32
// A rewrite replaces the file by rename only where that changes nothing but its content, keeping
// its permission bits and group; where it would change its owner or drop one of its names, the
// file is rewritten in place: every name shows the new lines, and the owner stays.
TEST_F(SearchRunTest, RewriteKeepsOwnerGroupAndNames) {
  const std::string large = LinesOfSize((std::size_t{3} << 20) + 5);
  struct Case {
    const char* name;
    std::string input;
    const char* result;
    bool secondName;
    bool otherOwner;
    bool otherGroup;
    bool inPlace;
  };
  const Case cases[] = {
      {"the user's own file, replaced by rename", "a\nb\n", "out.txt", false, false, false, false},
      {"a file of another group, replaced by rename", "a\nb\n", "out.txt", false, false, true,
       false},
      {"another file with two names", "a\nb\n", "out.txt", true, false, false, true},
      {"the input itself with two names", "a\nb\n", "in.txt", true, false, false, true},
      {"the input itself with two names, larger than is kept in memory", large, "in.txt", true,
       false, false, true},
      {"another user's file", "a\nb\n", "out.txt", false, true, false, true},
      {"another user's file, the input itself", "a\nb\n", "in.txt", false, true, false, true},
  };
  constexpr uid_t kNobody = 65534;
  constexpr gid_t kNogroup = 65534;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir_);
    fs::create_directory(dir_);
    WriteFile(PathOf("in.txt"), c.input);
    WriteFile(PathOf("out.txt"), "earlier result\r\n");
    const std::string result = PathOf(c.result);
    if (c.secondName) fs::create_hard_link(result, PathOf("second.txt"));
    // Giving a file away normally takes root rights. GTEST_SKIP returns from the whole test, so
    // the rows after this one are not run either.
    if (c.otherOwner && ::chown(result.c_str(), kNobody, kNogroup) != 0) {
      GTEST_SKIP() << "cannot give the file to another user: " << std::strerror(errno);
    }
    // An owner of -1 tells chown to leave the owner as it is, so only the group changes.
    if (c.otherGroup && ::chown(result.c_str(), static_cast<uid_t>(-1), kNogroup) != 0) {
      GTEST_SKIP() << "cannot give the file to another group: " << std::strerror(errno);
    }
    ::chmod(result.c_str(), 0640);
    struct stat before {};
    ASSERT_EQ(::stat(result.c_str(), &before), 0);
    SearchSettings settings = Settings("/*\\", true);
    settings.resultPath = result;
    Run(settings);
    EXPECT_EQ(status_.texts.back(), "Search is finished");
    EXPECT_TRUE(ReadFile(result) == WithCrLf(c.input));
    if (c.secondName) {
      EXPECT_TRUE(ReadFile(PathOf("second.txt")) == WithCrLf(c.input));
    }
    struct stat after {};
    ASSERT_EQ(::stat(result.c_str(), &after), 0);
    // The inode number tells the two ways apart: writing in place keeps it, while a rename brings
    // in another file with a number of its own.
    EXPECT_EQ(after.st_ino == before.st_ino, c.inPlace);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    // Two names must still be two afterwards; a rename over one of them would leave the new file
    // with a single link.
    EXPECT_EQ(after.st_nlink, before.st_nlink);
  }
}

// A pipe is waited for until a writer comes, as `cat` waits, and a run waiting for one can be
// stopped like any other. The writer here comes when the run, waiting, first asks how it goes; it
// gives up where the run no longer reads the pipe (a run that took the missing writer for an empty
// input has finished and replaced its result with nothing).
class WriterWhenAsked : public RunProgress {
 public:
  WriterWhenAsked(std::string fifo, int stopAtCall) : fifo_(std::move(fifo)), stopAt_(stopAtCall) {}
  // Destroying a joinable std::thread ends the program. The join also comes before the members go,
  // which matters because the thread reads fifo_ through this.
  ~WriterWhenAsked() override {
    if (writer_.joinable()) writer_.join();
  }
  bool KeepGoing() override {
    ++calls;
    // A thread stays joinable until it is joined, even after its function has returned, so this
    // starts one writer at most.
    if (stopAt_ == 0 && !writer_.joinable()) {
      writer_ = std::thread([this] {
        // With O_NONBLOCK the open fails at once when nobody has the pipe open for reading, where
        // a blocking open would wait forever and hang the join.
        const int fd = ::open(fifo_.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd < 0) return;
        const std::string line = "map(late)\r\n";
        EXPECT_EQ(::write(fd, line.data(), line.size()), static_cast<ssize_t>(line.size()));
        ::close(fd);
      });
    }
    // With stopAt_ at 3, calls 1 and 2 answer true and call 3 answers false, so a run that obeys
    // leaves calls at 3.
    return stopAt_ == 0 || calls < stopAt_;
  }
  int calls = 0;

 private:
  std::string fifo_;
  int stopAt_;  // 0: let the writer in and go on
  std::thread writer_;
};

TEST_F(SearchRunTest, PipeWaitsForItsWriterAndCanBeStoppedMeanwhile) {
  const std::string fifo = PathOf("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    const char* name;
    bool rewrite;
    int stopAtCall;  // 0: the writer comes at the first call
    RunOutcome outcome;
    std::string resultAfter;
  };
  const Case cases[] = {
      {"rewrite, the writer comes late", true, 0, RunOutcome::kFinished, "late\r\n"},
      {"append, the writer comes late", false, 0, RunOutcome::kFinished,
       "earlier result\r\nlate\r\n"},
      {"rewrite stopped before any writer came", true, 3, RunOutcome::kStopped,
       "earlier result\r\n"},
      {"append stopped before any writer came", false, 3, RunOutcome::kStopped,
       "earlier result\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(PathOf("out.txt"), "earlier result\r\n");
    SearchSettings settings = Settings("map(/*\\)", c.rewrite);
    settings.inputPath = fifo;
    RunOutcome outcome;
    {
      // The inner scope joins the writer before the result is checked and before the next case
      // opens the same pipe.
      WriterWhenAsked progress(fifo, c.stopAtCall);
      outcome = RunSearch(settings, messages_, status_, shell_, progress);
      if (c.stopAtCall != 0) {
        // The run must not ask again once it has been told to stop.
        EXPECT_EQ(progress.calls, c.stopAtCall);
      }
    }
    EXPECT_EQ(outcome, c.outcome);
    EXPECT_EQ(ReadFile(PathOf("out.txt")), c.resultAfter);
  }
}
#endif  // _WIN32

}  // namespace
}  // namespace extraction
