// Every kind of input and output failure, provoked for real rather than simulated: the run must
// stop with the right code and message, leave the status text of the step that failed, and leave
// the user's files as they were. Limits and lost privileges are applied in forked children only, so
// they never reach this process.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "extraction/search_run.h"
#include "ports/io_error.h"
#include "support/files.h"
#include "support/result_open_failures.h"
#include "support/run_outcome.h"

extern char** environ;

namespace extraction {
namespace {

using support::ReadFile;
using support::Snapshot;
using support::WriteFile;

namespace fs = std::filesystem;

constexpr const char* kInput = "alpha\nbeta\ngamma\n";
constexpr const char* kFinished = "Search is finished";
constexpr fs::perms kReachable = fs::perms::owner_all | fs::perms::group_read |
                                 fs::perms::group_exec | fs::perms::others_read |
                                 fs::perms::others_exec;
constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

using support::Failure;
using support::Outcome;
using support::RunCatching;

// Showing is on everywhere: a run that fails must never get as far as asking the shell.
SearchSettings Settings(const fs::path& input, const std::string& result, bool rewrite) {
  SearchSettings settings;
  settings.inputPath = input.string();
  settings.resultPath = result;
  settings.rewrite = rewrite;
  settings.showResult = true;
  return settings;
}

std::string ErrnoText(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// Narrows what a child process may do before its run; returns why that could not be done.
using Narrowing = std::function<std::optional<std::string>()>;

struct ChildRun {
  std::optional<std::string> skipReason;
  Outcome outcome;
};

void WriteAll(int fd, const std::string& bytes) {
  std::string_view rest = bytes;
  while (!rest.empty()) {
    ssize_t written = ::write(fd, rest.data(), rest.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    rest.remove_prefix(static_cast<std::size_t>(written));
  }
}

std::vector<std::string> SplitAt(const std::string& text, char separator) {
  std::vector<std::string> fields;
  std::istringstream in(text);
  for (std::string field; std::getline(in, field, separator);) fields.push_back(field);
  return fields;
}

// The child reports back through a pipe opened before the fork, because after narrowing it may be
// unable to open anything, and a limit on file sizes does not apply to pipes.
ChildRun RunInChild(const Narrowing& narrow, const SearchSettings& settings) {
  int ends[2];
  if (::pipe(ends) != 0) return {ErrnoText("pipe"), {}};
  pid_t child = ::fork();
  if (child < 0) {
    ::close(ends[0]);
    ::close(ends[1]);
    return {ErrnoText("fork"), {}};
  }
  if (child == 0) {
    ::close(ends[0]);
    // Nothing may leave this block: the child must never go on to run the parent's other tests.
    try {
      // A run that fails before writing anything, done before narrowing: the undefined-behaviour
      // checker verifies each dynamic type on its first use and needs a free descriptor to do so.
      SearchSettings warmUp;
      warmUp.inputPath = "/dev/null";
      RunCatching(warmUp);
      std::string report;
      if (std::optional<std::string> reason = narrow()) {
        report = "skip" + std::string(1, '\0') + *reason;
      } else {
        Outcome outcome = RunCatching(settings);
        report = "ran" + std::string(1, '\0') + (outcome.threw ? "1" : "0") + '\0' +
                 std::to_string(outcome.code) + '\0' + outcome.message + '\0' + outcome.status +
                 '\0' + std::to_string(outcome.shellOpens);
      }
      WriteAll(ends[1], report);
    } catch (const std::exception& error) {
      std::fprintf(stderr, "the run in the child threw: %s\n", error.what());
      ::_exit(3);
    } catch (...) {
      ::_exit(3);
    }
    ::_exit(0);
  }
  ::close(ends[1]);
  std::string report;
  char buffer[4096];
  for (;;) {
    ssize_t got = ::read(ends[0], buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    report.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(ends[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  std::vector<std::string> fields = SplitAt(report, '\0');
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || fields.empty()) {
    ADD_FAILURE() << "the child running the search did not finish normally (wait status " << status
                  << ")";
    return {};
  }
  if (fields[0] == "skip" && fields.size() == 2) return {fields[1], {}};
  if (fields[0] != "ran" || fields.size() != 6) {
    ADD_FAILURE() << "unreadable report from the child";
    return {};
  }
  return {std::nullopt,
          {fields[1] == "1", std::stoi(fields[2]), fields[3], fields[4], std::stoi(fields[5])}};
}

class SearchRunFailureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "search-run-failure-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    // Canonical, so that a tracer filtering by path recognises the input however it is opened.
    dir_ = fs::canonical(pattern);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // A fresh folder per table row, holding the usual input.
  fs::path NewFolder() {
    fs::path folder = dir_ / ("row" + std::to_string(rows_++));
    fs::create_directory(folder);
    WriteFile(folder / "in.txt", kInput);
    return folder;
  }

  // The unprivileged user must be able to reach the test's folders. Returns a file only root may
  // read, which shows whether privileges were really dropped.
  fs::path PrepareUnprivilegedRun() {
    fs::permissions(dir_, kReachable);
    const fs::path rootOnly = dir_ / "root-only";
    WriteFile(rootOnly, "secret");
    fs::permissions(rootOnly, fs::perms::owner_read | fs::perms::owner_write);
    return rootOnly;
  }

  // A result file that everyone may read and no one may write.
  static std::string ReadOnlyResult(const fs::path& folder) {
    WriteFile(folder / "out.txt", "kept\r\n");
    fs::permissions(folder / "out.txt",
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    return (folder / "out.txt").string();
  }

  fs::path dir_;
  int rows_ = 0;
};

TEST_F(SearchRunFailureTest, ResultThatCannotBeOpened) {
  using Case = support::ResultOpenFailure;
  std::vector<Case> cases = support::SharedResultOpenFailures();
  cases.insert(
      cases.end(),
      {
          {"a file used as a folder",
           [](const fs::path& folder) { return (folder / "in.txt" / "out.txt").string(); }, false,
           ports::kInvalidFilename, "Invalid filename"},
          {"name longer than 255 bytes",
           [](const fs::path& folder) { return (folder / std::string(256, 'n')).string(); }, true,
           ports::kInvalidFilename, "Invalid filename"},
          {"path longer than the system takes",
           [](const fs::path& folder) {
             std::string path = folder.string();
             while (path.size() <= 4096) path += "/a";
             return path;
           },
           false, ports::kInvalidFilename, "Invalid filename"},
          {"link that leads to itself",
           [](const fs::path& folder) {
             fs::create_symlink("loop", folder / "loop");
             return (folder / "loop").string();
           },
           false, ports::kInvalidFilename, "Invalid filename"},
      });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path folder = NewFolder();
    std::string result = c.prepare(folder);
    std::map<std::string, std::string> before = Snapshot(folder);
    EXPECT_EQ(RunCatching(Settings(folder / "in.txt", result, c.rewrite)),
              Failure(c.code, c.message, kFinished));
    EXPECT_EQ(Snapshot(folder), before);
  }
}

TEST_F(SearchRunFailureTest, DeviceWithNoSpaceLeft) {
  if (!fs::is_character_file("/dev/full")) GTEST_SKIP() << "/dev/full is not available";
  for (bool rewrite : {false, true}) {
    SCOPED_TRACE(rewrite ? "rewriting" : "appending");
    fs::path folder = NewFolder();
    EXPECT_EQ(RunCatching(Settings(folder / "in.txt", "/dev/full", rewrite)),
              Failure(101, "Disk full", "Save in: /dev/full"));
  }
}

// Leaves this process exactly `free` descriptors that it may still open.
std::optional<std::string> LeaveFreeDescriptors(std::size_t free) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return ErrnoText("getrlimit(RLIMIT_NOFILE)");
  // A small limit keeps filling it cheap.
  if (limit.rlim_cur > 64) limit.rlim_cur = 64;
  if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) return ErrnoText("setrlimit(RLIMIT_NOFILE)");
  std::vector<int> taken;
  for (;;) {
    int fd = ::open("/dev/null", O_RDONLY);
    if (fd >= 0) {
      taken.push_back(fd);
      continue;
    }
    if (errno == EMFILE) break;
    return ErrnoText("open(/dev/null)");
  }
  if (taken.size() < free) return "fewer free descriptors than the row needs";
  for (std::size_t i = 0; i < free; ++i) {
    ::close(taken.back());
    taken.pop_back();
  }
  return std::nullopt;
}

TEST_F(SearchRunFailureTest, OpenFileLimit) {
  struct Case {
    const char* name;
    std::size_t freeDescriptors;
    const char* status;
  };
  const Case cases[] = {
      {"no descriptor left for the input", 0, ""},
      {"one left: the input opens, the result does not", 1, kFinished},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path folder = NewFolder();
    std::map<std::string, std::string> before = Snapshot(folder);
    ChildRun run = RunInChild([&] { return LeaveFreeDescriptors(c.freeDescriptors); },
                              Settings(folder / "in.txt", (folder / "out.txt").string(), false));
    if (run.skipReason) GTEST_SKIP() << "cannot limit open files: " << *run.skipReason;
    EXPECT_EQ(run.outcome, Failure(4, "Too many open files", c.status));
    EXPECT_EQ(Snapshot(folder), before);
  }
}

// Files may grow no further than `bytes`. The signal a larger write raises is left as it is: the
// run itself must keep it from killing the program.
std::optional<std::string> LimitFileSize(rlim_t bytes) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_FSIZE, &limit) != 0) return ErrnoText("getrlimit(RLIMIT_FSIZE)");
  limit.rlim_cur = bytes;
  if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return ErrnoText("setrlimit(RLIMIT_FSIZE)");
  return std::nullopt;
}

TEST_F(SearchRunFailureTest, FileSizeLimitDuringSameFileRewriteKeepsTheOriginal) {
  struct Case {
    const char* name;
    const char* result;  // beside the input
  };
  const Case cases[] = {
      {"same path", "in.txt"},
      {"through a symbolic link", "link.txt"},
      {"through a hard link", "hard.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path folder = NewFolder();
    fs::permissions(folder / "in.txt",
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_symlink("in.txt", folder / "link.txt");
    fs::create_hard_link(folder / "in.txt", folder / "hard.txt");
    std::map<std::string, std::string> before = Snapshot(folder);
    std::string result = (folder / c.result).string();
    ChildRun run =
        RunInChild([] { return LimitFileSize(8); }, Settings(folder / "in.txt", result, true));
    if (run.skipReason) GTEST_SKIP() << "cannot limit file sizes: " << *run.skipReason;
    // Refused already by the rollback file written before the result's first byte changes: the
    // run fails opening the result.
    EXPECT_EQ(run.outcome, Failure(101, "Disk full", kFinished));
    EXPECT_EQ(Snapshot(folder), before);
  }
}

// Drops to an unprivileged user, so that file permissions apply as they do to anyone else.
std::optional<std::string> DropPrivileges(const fs::path& rootOnly) {
  if (::setgroups(0, nullptr) != 0) return ErrnoText("setgroups");
  if (::setresgid(kNogroup, kNogroup, kNogroup) != 0) return ErrnoText("setresgid");
  if (::setresuid(kNobody, kNobody, kNobody) != 0) return ErrnoText("setresuid");
  int fd = ::open(rootOnly.c_str(), O_RDONLY);
  if (fd >= 0) {
    ::close(fd);
    return "a file only its owner may read could still be read";
  }
  return std::nullopt;
}

TEST_F(SearchRunFailureTest, AccessDeniedWithoutPrivileges) {
  struct Case {
    const char* name;
    // Takes away access beside the input and returns the result path.
    std::string (*prepare)(const fs::path& folder);
    bool rewrite;
    const char* status;
  };
  const Case cases[] = {
      {"input only its owner may read",
       [](const fs::path& folder) {
         fs::permissions(folder / "in.txt", fs::perms::owner_read | fs::perms::owner_write);
         return (folder / "out.txt").string();
       },
       true, ""},
      {"read-only result, rewriting", ReadOnlyResult, true, kFinished},
      {"read-only result, appending", ReadOnlyResult, false, kFinished},
      {"folder where nothing may be created",
       [](const fs::path& folder) {
         fs::create_directory(folder / "locked");
         fs::permissions(folder / "locked", fs::perms::owner_all | fs::perms::group_read |
                                                fs::perms::group_exec | fs::perms::others_read |
                                                fs::perms::others_exec);
         return (folder / "locked" / "out.txt").string();
       },
       false, kFinished},
  };
  const fs::path rootOnly = PrepareUnprivilegedRun();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path folder = NewFolder();
    fs::permissions(folder, kReachable);
    fs::permissions(folder / "in.txt", fs::perms::owner_read | fs::perms::owner_write |
                                           fs::perms::group_read | fs::perms::others_read);
    std::string result = c.prepare(folder);
    std::map<std::string, std::string> before = Snapshot(folder);
    ChildRun run = RunInChild([&] { return DropPrivileges(rootOnly); },
                              Settings(folder / "in.txt", result, c.rewrite));
    if (run.skipReason) GTEST_SKIP() << "cannot run without privileges: " << *run.skipReason;
    EXPECT_EQ(run.outcome, Failure(5, "File access denied", c.status));
    EXPECT_EQ(Snapshot(folder), before);
  }
}

// The folder takes no new file, so the rewrite cannot go through a file beside the original; the
// file itself is still writable and is rewritten in place, as it would be without the safeguard.
TEST_F(SearchRunFailureTest, SameFileRewriteWhereTheFolderTakesNoNewFile) {
  const fs::path rootOnly = PrepareUnprivilegedRun();
  fs::path folder = NewFolder();
  fs::permissions(folder, kReachable);
  fs::path input = folder / "in.txt";
  WriteFile(input, "key=1\r\nkey=2\r\n");
  fs::permissions(input, fs::perms::all);
  SearchSettings settings = Settings(input, input.string(), true);
  settings.extractionTemplate = "key=/*\\";
  ChildRun run = RunInChild([&] { return DropPrivileges(rootOnly); }, settings);
  if (run.skipReason) GTEST_SKIP() << "cannot run without privileges: " << *run.skipReason;
  EXPECT_EQ(run.outcome, (Outcome{false, 0, "", kFinished, 1}));
  EXPECT_EQ(ReadFile(input), "1\r\n2\r\n");
}

struct ProbeRun {
  bool started = false;
  Outcome outcome;
};

// Runs the probe under strace with `injection` (strace's own options, saying which calls fail and
// how), for one search from `input` to `result`.
ProbeRun RunProbeUnderStrace(const std::vector<std::string>& injection, const std::string& input,
                             const std::string& result, bool rewrite, const fs::path& output) {
  std::vector<std::string> arguments = {"/usr/bin/strace", "-f", "-o", "/dev/null"};
  arguments.insert(arguments.end(), injection.begin(), injection.end());
  for (const std::string& argument : {std::string(RUN_SEARCH_PROBE), input, result,
                                      std::string(rewrite ? "rewrite" : "append")}) {
    arguments.push_back(argument);
  }
  std::vector<std::string> environment;
  std::string asanOptions = "ASAN_OPTIONS=";
  for (char** variable = environ; *variable != nullptr; ++variable) {
    std::string_view text(*variable);
    if (text.starts_with("ASAN_OPTIONS=")) {
      asanOptions = std::string(text) + ":";
    } else {
      environment.emplace_back(text);
    }
  }
  // The leak checker stops the world by tracing the process, which a traced process cannot allow.
  environment.push_back(asanOptions + "detect_leaks=0");
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& variable : environment) envp.push_back(variable.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t child = 0;
  int spawnError = ::posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawnError != 0) return {};
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }

  std::ifstream in(output, std::ios::binary);
  const std::vector<std::string> lines =
      SplitAt(std::string(std::istreambuf_iterator<char>(in), {}), '\n');
  ProbeRun run;
  run.started = !lines.empty() && lines[0] == "started";
  if (lines.size() == 5 && lines[1] == "threw") {
    run.outcome = {true, std::stoi(lines[2]), lines[3], lines[4], 0};
  } else if (lines.size() == 3 && lines[1] == "returned") {
    run.outcome = {false, 0, "", lines[2], 0};
  } else if (run.started) {
    ADD_FAILURE() << "the probe did not report how the run ended (wait status " << status << ")";
  }
  return run;
}

TEST_F(SearchRunFailureTest, ReadErrorLeavesTheResultUntouched) {
  if (!fs::exists("/usr/bin/strace")) GTEST_SKIP() << "strace is not installed";
  // After the first line, every line is the same, so the last line read is known whatever size
  // the reads have; and 17 bytes per line put the ends of most reads inside a line.
  std::string input = "first line\n";
  while (input.size() < (std::size_t{4} << 20)) input += "0123456789abcdef\n";
  struct Case {
    const char* name;
    const char* when;
    bool resultIsInput;
    const char* status;
  };
  const Case cases[] = {
      {"the first read fails", "1+", false, ""},
      {"a read in mid-file fails", "2+", false, "Found: 0123456789abcdef"},
      {"a read in mid-file fails, the result being the input", "2+", true,
       "Found: 0123456789abcdef"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path folder = NewFolder();
    WriteFile(folder / "in.txt", input);
    WriteFile(folder / "out.txt", "earlier result\r\n");
    std::string result = (folder / (c.resultIsInput ? "in.txt" : "out.txt")).string();
    std::map<std::string, std::string> before = Snapshot(folder);
    fs::path output = dir_ / (folder.filename().string() + "-probe.txt");
    // Reads of the input fail from the `when`th on (strace's syntax, "2+": the second and every
    // later one), counted by each thread, as strace does: a file's blocks may be read by the
    // threads that cut them. Reads of other files are left alone.
    const std::string inputPath = (folder / "in.txt").string();
    ProbeRun run =
        RunProbeUnderStrace({"-P", inputPath, "-e", "trace=read,pread64", "-e",
                             std::string("inject=read,pread64:error=EIO:when=") + c.when},
                            inputPath, result, true, output);
    if (!run.started) GTEST_SKIP() << "strace could not run the probe (see its message above)";
    EXPECT_EQ(run.outcome, Failure(5, "I/O error 5", c.status));
    // Not EXPECT_EQ: a difference would print megabytes.
    EXPECT_TRUE(Snapshot(folder) == before);
  }
}

// The cut lines of kInput with the default template.
constexpr const char* kCut = "alpha\r\nbeta\r\ngamma\r\n";
constexpr const char* kEarlierResult = "earlier result\r\n";

// Lines that grow by a CR each when cut, so that the cut is always longer than what was read.
std::string LinesOfSize(std::size_t size) {
  std::string lines;
  while (lines.size() < size) lines += "0123456789abcdef\n";
  return lines;
}

TEST_F(SearchRunFailureTest, FileSizeLimitLeavesEveryFileAsItWas) {
  const std::string large = LinesOfSize(std::size_t{3} << 19);
  struct Case {
    const char* name;
    std::string input;
    bool resultExists;       // out.txt holds kEarlierResult before the run
    const char* resultName;  // beside the input
    bool rewrite;
    bool secondName;  // the result has a second name, so that it is rewritten in place
    rlim_t limit;
    // The limit refuses the rollback file written before the result's first byte changes, so the
    // run fails opening the result. A limit that lets the former bytes through leaves room for the
    // journal's header and progress record too.
    bool refusedAtOpen;
  };
  const Case cases[] = {
      {"rewrite another file, replaced by rename", kInput, true, "out.txt", true, false, 8, false},
      {"rewrite the input itself, replaced by rename", kInput, false, "in.txt", true, false, 8,
       false},
      {"rewrite another file in place", kInput, true, "out.txt", true, true, 8, true},
      {"rewrite the input itself in place", kInput, false, "in.txt", true, true, 8, true},
      {"rewrite in place, former bytes kept in the rollback file", large, false, "in.txt", true,
       true, large.size() + 4096, false},
      {"append to another file", kInput, true, "out.txt", false, false, 20, false},
      {"append to the input itself", kInput, false, "in.txt", false, false, 20, false},
      {"a new result is removed again, rewriting", kInput, false, "out.txt", true, false, 8, false},
      {"a new result is removed again, appending", kInput, false, "out.txt", false, false, 8,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path folder = NewFolder();
    WriteFile(folder / "in.txt", c.input);
    if (c.resultExists) WriteFile(folder / "out.txt", kEarlierResult);
    if (c.secondName) fs::create_hard_link(folder / c.resultName, folder / "second.txt");
    fs::create_directory(folder / "tmp");
    std::map<std::string, std::string> before = Snapshot(folder);
    const std::string result = (folder / c.resultName).string();
    const std::string temporaryFolder = (folder / "tmp").string();
    ChildRun run = RunInChild(
        [&]() -> std::optional<std::string> {
          if (::setenv("TMPDIR", temporaryFolder.c_str(), 1) != 0) return ErrnoText("setenv");
          return LimitFileSize(c.limit);
        },
        Settings(folder / "in.txt", result, c.rewrite));
    if (run.skipReason) GTEST_SKIP() << "cannot limit file sizes: " << *run.skipReason;
    EXPECT_EQ(
        run.outcome,
        Failure(101, "Disk full", c.refusedAtOpen ? std::string(kFinished) : "Save in: " + result));
    // Not EXPECT_EQ: a difference would print megabytes.
    EXPECT_TRUE(Snapshot(folder) == before);
  }
}

TEST_F(SearchRunFailureTest, InputThatShrinksWhileItIsRead) {
  const std::string input = LinesOfSize(std::size_t{5} << 19);
  const std::string shrunk = input.substr(0, 1000000);
  struct Case {
    const char* name;
    const char* resultName;
    bool rewrite;
    bool secondName;
    // The status text at which the input is cut short: the run has counted its bytes then.
    const char* cutAt;
  };
  const Case cases[] = {
      {"rewrite another file", "out.txt", true, false, "Save in: "},
      {"append to another file", "out.txt", false, false, "Save in: "},
      {"rewrite the input itself, replaced by rename", "in.txt", true, false, "Save in: "},
      // Before the result is opened, so that the bytes kept to restore it are already short.
      {"rewrite the input itself in place", "in.txt", true, true, kFinished},
      {"append to the input itself", "in.txt", false, false, "Save in: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path folder = NewFolder();
    WriteFile(folder / "in.txt", input);
    WriteFile(folder / "out.txt", kEarlierResult);
    if (c.secondName) fs::create_hard_link(folder / "in.txt", folder / "second.txt");
    const std::string result = (folder / c.resultName).string();
    bool cut = false;
    Outcome outcome =
        RunCatching(Settings(folder / "in.txt", result, c.rewrite), [&](const std::string& text) {
          if (cut || !text.starts_with(c.cutAt)) return;
          fs::resize_file(folder / "in.txt", shrunk.size());
          cut = true;
        });
    ASSERT_TRUE(cut);
    EXPECT_EQ(outcome, Failure(100, "Read beyond end of file", "Save in: " + result));
    EXPECT_TRUE(ReadFile(folder / "in.txt") == shrunk);
    EXPECT_EQ(ReadFile(folder / "out.txt"), kEarlierResult);
    std::map<std::string, std::string> expected = {{"in.txt", ""}, {"out.txt", ""}};
    if (c.secondName) expected["second.txt"] = "";
    std::map<std::string, std::string> names;
    for (const auto& [name, entry] : Snapshot(folder)) names[name] = "";
    EXPECT_EQ(names, expected);
  }
}

// A pipe as the result: one without a reader is refused rather than waited for, and one whose
// reader goes away fails the write instead of ending the program.
TEST_F(SearchRunFailureTest, PipeAsTheResult) {
  for (bool rewrite : {true, false}) {
    SCOPED_TRACE(rewrite ? "rewriting" : "appending");
    {
      SCOPED_TRACE("no reader");
      fs::path folder = NewFolder();
      ASSERT_EQ(::mkfifo((folder / "out").c_str(), 0600), 0);
      EXPECT_EQ(RunCatching(Settings(folder / "in.txt", (folder / "out").string(), rewrite)),
                Failure(5, "File access denied", kFinished));
      EXPECT_EQ(ReadFile(folder / "in.txt"), kInput);
      EXPECT_TRUE(fs::is_fifo(folder / "out"));
    }
    {
      SCOPED_TRACE("the reader goes away");
      fs::path folder = NewFolder();
      const std::string pipe = (folder / "out").string();
      ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
      int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
      ASSERT_GE(reader, 0) << ErrnoText("open");
      Outcome outcome =
          RunCatching(Settings(folder / "in.txt", pipe, rewrite), [&](const std::string& text) {
            if (reader >= 0 && text.starts_with("Save in: ")) {
              ::close(reader);
              reader = -1;
            }
          });
      if (reader >= 0) ::close(reader);
      EXPECT_EQ(outcome, Failure(EPIPE, "I/O error " + std::to_string(EPIPE), "Save in: " + pipe));
      EXPECT_EQ(ReadFile(folder / "in.txt"), kInput);
    }
  }
}

// Rewriting replaces the file by rename only where that changes nothing but its content; where it
// would change more, the file is rewritten in place, and a failure puts its bytes back.
TEST_F(SearchRunFailureTest, RewriteWithoutPrivileges) {
  struct Case {
    const char* name;
    // Makes what the row needs beside the input and returns the result path.
    std::string (*prepare)(const fs::path& folder);
    rlim_t limit;  // 0: none
    Outcome outcome;
    // The result's bytes afterwards; none: every file as it was.
    std::optional<std::string> resultAfter;
  };
  const Case cases[] = {
      {"read-only input rewritten in itself",
       [](const fs::path& folder) {
         fs::permissions(folder / "in.txt",
                         fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
         return (folder / "in.txt").string();
       },
       0, Failure(5, "File access denied", kFinished), std::nullopt},
      // Rewritten in place, it could not be put back.
      {"another's file that may be written but not read",
       [](const fs::path& folder) {
         WriteFile(folder / "out.txt", kEarlierResult);
         fs::permissions(folder / "out.txt",
                         fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_write);
         return (folder / "out.txt").string();
       },
       0, Failure(5, "File access denied", kFinished), std::nullopt},
      {"the input itself, in a folder that takes no new file, when writing fails",
       [](const fs::path& folder) {
         fs::permissions(folder / "in.txt", fs::perms::all);
         return (folder / "in.txt").string();
       },
       8, Failure(101, "Disk full", ""), std::nullopt},
      {"another's writable file in a folder everyone may write to, rewritten in itself",
       [](const fs::path& folder) {
         fs::permissions(folder, fs::perms::all | fs::perms::sticky_bit);
         fs::permissions(folder / "in.txt", fs::perms::owner_read | fs::perms::owner_write |
                                                fs::perms::group_read | fs::perms::group_write |
                                                fs::perms::others_read | fs::perms::others_write);
         return (folder / "in.txt").string();
       },
       0, Outcome{false, 0, "", kFinished, 1}, kCut},
  };
  const fs::path rootOnly = PrepareUnprivilegedRun();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path folder = NewFolder();
    fs::permissions(folder, kReachable);
    fs::permissions(folder / "in.txt", fs::perms::owner_read | fs::perms::owner_write |
                                           fs::perms::group_read | fs::perms::others_read);
    std::string result = c.prepare(folder);
    std::map<std::string, std::string> before = Snapshot(folder);
    ChildRun run = RunInChild(
        [&]() -> std::optional<std::string> {
          if (std::optional<std::string> reason = DropPrivileges(rootOnly)) return reason;
          return c.limit == 0 ? std::nullopt : LimitFileSize(c.limit);
        },
        Settings(folder / "in.txt", result, true));
    if (run.skipReason) GTEST_SKIP() << "cannot run without privileges: " << *run.skipReason;
    Outcome expected = c.outcome;
    if (expected.threw && expected.status.empty()) expected.status = "Save in: " + result;
    EXPECT_EQ(run.outcome, expected);
    if (!c.resultAfter) {
      EXPECT_EQ(Snapshot(folder), before);
      continue;
    }
    EXPECT_EQ(ReadFile(result), *c.resultAfter);
    struct stat info {};
    ASSERT_EQ(::stat(result.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 0u) << "the owner must stay";
    EXPECT_EQ(info.st_mode & 07777, 0666u);
  }
}

// Calls of the platform that fail or are interrupted once, made so by strace: an interruption is
// retried, a failure after the result is complete is no failure of the run, and any other failure
// leaves every file as it was.
TEST_F(SearchRunFailureTest, SystemCallsThatFailOnce) {
  if (!fs::exists("/usr/bin/strace")) GTEST_SKIP() << "strace is not installed";
  struct Case {
    const char* name;
    const char* call;
    const char* error;
    // Only calls on this file of the folder fail; null: the call's first use anywhere.
    const char* onlyOn;
    bool rewrite;
    int code;  // 0: the run completes
    const char* message;
    std::optional<std::string> resultAfter;  // none: as it was
  };
  const Case cases[] = {
      {"closing the input fails after the result is complete", "close", "EIO", "in.txt", true, 0,
       "", kCut},
      {"closing the input fails after appending", "close", "EIO", "in.txt", false, 0, "",
       std::string(kEarlierResult) + kCut},
      {"opening the result is interrupted", "openat", "EINTR", "out.txt", true, 0, "", kCut},
      {"opening the input is interrupted", "openat", "EINTR", "in.txt", true, 0, "", kCut},
      {"reading the input is interrupted", "read", "EINTR", "in.txt", true, 0, "", kCut},
      {"flushing the new file is interrupted", "fsync", "EINTR", nullptr, true, 0, "", kCut},
      {"renaming the new file is interrupted", "rename", "EINTR", nullptr, true, 0, "", kCut},
      {"flushing the new file fails", "fsync", "EIO", nullptr, true, 5, "I/O error 5",
       std::nullopt},
      {"renaming the new file fails", "rename", "EIO", nullptr, true, 5, "I/O error 5",
       std::nullopt},
      {"flushing an append fails", "fsync", "ENOSPC", nullptr, false, 101, "Disk full",
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path folder = NewFolder();
    WriteFile(folder / "out.txt", kEarlierResult);
    std::map<std::string, std::string> before = Snapshot(folder);
    std::vector<std::string> injection;
    if (c.onlyOn != nullptr) injection = {"-P", (folder / c.onlyOn).string()};
    for (const std::string& option :
         {"trace=" + std::string(c.call),
          "inject=" + std::string(c.call) + ":error=" + c.error + ":when=1"}) {
      injection.push_back("-e");
      injection.push_back(option);
    }
    const std::string result = (folder / "out.txt").string();
    ProbeRun run = RunProbeUnderStrace(injection, (folder / "in.txt").string(), result, c.rewrite,
                                       dir_ / (folder.filename().string() + "-probe.txt"));
    if (!run.started) GTEST_SKIP() << "strace could not run the probe (see its message above)";
    if (c.code != 0) {
      EXPECT_EQ(run.outcome, Failure(c.code, c.message, "Save in: " + result));
      EXPECT_EQ(Snapshot(folder), before);
    } else {
      EXPECT_EQ(run.outcome, (Outcome{false, 0, "", kFinished, 0}));
      EXPECT_EQ(ReadFile(folder / "out.txt"), *c.resultAfter);
      EXPECT_EQ(ReadFile(folder / "in.txt"), kInput);
      std::map<std::string, std::string> names;
      for (const auto& [name, entry] : Snapshot(folder)) names[name] = "";
      EXPECT_EQ(names, (std::map<std::string, std::string>{{"in.txt", ""}, {"out.txt", ""}}));
    }
  }
}

}  // namespace
}  // namespace extraction
