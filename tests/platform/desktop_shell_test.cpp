// Starting programs for the desktop: the child gets exactly the arguments meant for it, with no
// shell in between, the caller does not wait for it, and no zombie is left once it has ended. The
// children here are small scripts that record what they were given; every wait is bounded.
#include "platform/desktop_shell.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ios>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/files.h"

namespace platform {
namespace {

using support::ReadFile;

namespace fs = std::filesystem;

constexpr auto kPatience = std::chrono::seconds(5);
constexpr auto kPollInterval = std::chrono::milliseconds(10);

std::vector<std::string> SplitAtNul(const std::string& text) {
  std::vector<std::string> fields;
  std::istringstream in(text);
  for (std::string field; std::getline(in, field, '\0');) fields.push_back(field);
  return fields;
}

template <typename Condition>
bool WaitUntil(Condition condition) {
  auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kPollInterval);
  }
  return true;
}

// Every process whose parent is this one, zombies included, as "pid state". Read from /proc rather
// than asked of waitpid, which would reap the very zombie it should find.
std::vector<std::string> ChildrenOfThisProcess() {
  const std::string self = std::to_string(::getpid());
  std::vector<std::string> children;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc", error)) {
    std::string pid = entry.path().filename().string();
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    // A process that ends between the listing and the read fails the read (ESRCH), which the
    // stream reports by throwing: it is no child any more.
    std::string stat;
    try {
      stat = ReadFile(entry.path() / "stat");
    } catch (const std::ios_base::failure&) {
      continue;
    }
    // The command name in parentheses may hold anything; state and parent follow its last ')'.
    std::size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(stat.substr(close + 1));
    std::string state;
    std::string parent;
    fields >> state >> parent;
    if (parent == self) children.push_back(pid + " " + state);
  }
  return children;
}

::testing::AssertionResult NoChildLeft() {
  if (WaitUntil([] { return ChildrenOfThisProcess().empty(); })) {
    return ::testing::AssertionSuccess();
  }
  ::testing::AssertionResult failure = ::testing::AssertionFailure();
  failure << "children still there (pid state):";
  for (const std::string& child : ChildrenOfThisProcess()) failure << " [" << child << "]";
  return failure;
}

class DesktopShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "desktop-shell-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = fs::canonical(pattern);
    if (const char* path = std::getenv("PATH")) savedPath_ = path;
  }
  void TearDown() override {
    ::setenv("PATH", savedPath_.c_str(), 1);
    fs::remove_all(dir_);
  }

  // A script that records its arguments, NUL-separated after their count, into `record`; it writes
  // beside the record and renames, so the record appears complete or not at all.
  void WriteRecordingScript(const fs::path& script, const std::string& extraFields,
                            const std::string& waitFirst = "") const {
    const std::string partial = (dir_ / "record.partial").string();
    std::ofstream(script) << "#!/bin/sh\n"
                          << waitFirst << "printf '%s\\0' \"$#\" \"$@\"" << extraFields << " > '"
                          << partial << "'\n"
                          << "mv '" << partial << "' '" << Record().string() << "'\n";
    fs::permissions(script, fs::perms::owner_all);
  }

  fs::path Record() const { return dir_ / "record"; }

  fs::path dir_;
  std::string savedPath_;
};

TEST_F(DesktopShellTest, StartProgramRunsItWithoutArgumentsHereAndDoesNotWait) {
  const fs::path go = dir_ / "go";
  // The script goes on only once the test says so, which it can only do after StartProgram has
  // returned; the bound keeps a waiting StartProgram from hanging the test.
  const std::string waitForGo = "i=0\nwhile [ ! -e '" + go.string() +
                                "' ] && [ $i -lt 50 ]; do sleep 0.1; i=$((i+1)); done\n"
                                "if [ -e '" +
                                go.string() + "' ]; then released=yes; else released=no; fi\n";
  const fs::path program = dir_ / "program";
  WriteRecordingScript(program, " \"$(pwd -P)\" \"$released\"", waitForGo);

  StartProgram(program.string());
  std::ofstream(go).close();

  ASSERT_TRUE(WaitUntil([&] { return fs::exists(Record()); })) << "the program never ran";
  EXPECT_EQ(SplitAtNul(ReadFile(Record())),
            (std::vector<std::string>{"0", fs::canonical(fs::current_path()).string(), "yes"}));
  EXPECT_TRUE(NoChildLeft());
}

TEST_F(DesktopShellTest, OpenHandsThePathToXdgOpenAsOneArgument) {
  const fs::path bin = dir_ / "bin";
  fs::create_directory(bin);
  WriteRecordingScript(bin / "xdg-open", "");
  // Found first, and the real tools the script uses are still found after it.
  ::setenv("PATH", (bin.string() + ":" + savedPath_).c_str(), 1);

  // A relative path goes as an absolute one: the opener reads "mailto:x" as an address.
  const std::string here = fs::current_path().string() + "/";
  struct Case {
    const char* name;
    std::string path;
    std::string argument;
  };
  const Case cases[] = {
      {"plain path", "/home/user/result.txt", "/home/user/result.txt"},
      {"spaces", "/home/user/my result file.txt", "/home/user/my result file.txt"},
      {"quotes", "it's \"quoted\".txt", here + "it's \"quoted\".txt"},
      {"shell syntax", "a;b && $(touch made) `id` | c > d.txt",
       here + "a;b && $(touch made) `id` | c > d.txt"},
      {"line break", "two\nlines.txt", here + "two\nlines.txt"},
      {"dash inside", "a-b.txt", here + "a-b.txt"},
      {"leading dash, which would read as an option", "-n.txt", here + "-n.txt"},
      {"leading dashes before a folder", "--help/result.txt", here + "--help/result.txt"},
      {"named like a mail address", "mailto:x", here + "mailto:x"},
      {"named like a web address", "https://a.b", here + "https://a.b"},
  };
  DesktopShell shell;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(Record());
    shell.Open(c.path);
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(Record()); })) << "xdg-open never ran";
    EXPECT_EQ(SplitAtNul(ReadFile(Record())), (std::vector<std::string>{"1", c.argument}));
    ASSERT_TRUE(NoChildLeft());
  }
}

TEST_F(DesktopShellTest, StartProgramRunsAProgramAndOpensAnythingElse) {
  const fs::path bin = dir_ / "bin";
  fs::create_directory(bin);
  WriteRecordingScript(bin / "xdg-open", " opener");
  ::setenv("PATH", (bin.string() + ":" + savedPath_).c_str(), 1);
  const fs::path program = dir_ / "program";
  WriteRecordingScript(program, " program");
  const fs::path document = dir_ / "document";
  std::ofstream(document) << "not a program\n";

  struct Case {
    const char* name;
    fs::path path;
    std::vector<std::string> record;
  };
  const Case cases[] = {
      {"a program, run directly with no arguments", program, {"0", "program"}},
      {"a file that is no program, to the opener", document, {"1", document.string(), "opener"}},
  };
  DesktopShell shell;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(Record());
    shell.StartProgram(c.path.string());
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(Record()); })) << "nothing ran";
    EXPECT_EQ(SplitAtNul(ReadFile(Record())), c.record);
    ASSERT_TRUE(NoChildLeft());
  }
}

}  // namespace
}  // namespace platform
