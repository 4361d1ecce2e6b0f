// What the next run does after a run killed for real (SIGKILL) on a real file system, once the
// result has been left alone or written since: by the user, by another program, or deleted and
// made anew (ext4 hands the freed inode number on). And the attributes that no rewrite may lose:
// the set-group-ID bit of a non-root owner's file, an append-only file's bytes.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/result_file.h"
#include "ports/io_error.h"
#include "support/files.h"
#include "support/temp_folder.h"

namespace platform {
namespace {

using support::FolderContents;
using support::ReadFile;
using support::WriteFile;

namespace fs = std::filesystem;

const std::string kFormer = "the former line\r\n";
const std::string kPartial = "half of the killed run's lines\r\n";
const std::string kEdit = "the user's edit\r\n";

// Runs `step` in a child process; its exit status, or 128 + the signal that ended it.
int InChild(const std::function<int()>& step) {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(step());
  int status = 0;
  if (::waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A run that writes part of its lines and is killed before its commit.
int KilledRun(const fs::path& result, ports::ResultMode mode) {
  return InChild([&] {
    try {
      ResultFile file(result.string(), mode);
      file.Write(kPartial);
      ::raise(SIGKILL);
    } catch (const ports::IoError&) {
    }
    return 1;
  });
}

// The next run on the result, which appends nothing, as a search with an empty input does; the
// places the former bytes were kept in.
std::vector<std::string> NextRun(const fs::path& result) {
  std::vector<std::string> kept = ResultFile::RecoverKilledRun(result.string());
  ResultFile file(result.string(), ports::ResultMode::kAppend);
  file.Commit();
  return kept;
}

class ResultFileRecoveryTest : public ::testing::Test {
 protected:
  void SetUp() override { base_ = support::MakeTempFolder("result-file-recovery"); }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(base_, ignored);
  }
  fs::path NewFolder() {
    const fs::path folder = base_ / ("row" + std::to_string(rows_++));
    fs::create_directory(folder);
    return folder;
  }

  fs::path base_;
  int rows_ = 0;
};

TEST_F(ResultFileRecoveryTest, AKilledRunIsUndoneOnlyOverTheStateItLeft) {
  // A journal another process holds open and locked, as a run on another file reading it would.
  int reader = -1;
  struct Row {
    const char* name;
    ports::ResultMode mode;
    bool secondName;  // rewritten in place
    std::function<void(const fs::path& result)> meanwhile;
    std::string expected;
    bool formerKept;  // the former bytes are kept beside it, as report.former.txt
  };
  const Row rows[] = {
      {"in place, left alone: played back", ports::ResultMode::kRewrite, true,
       [](const fs::path&) {}, kFormer, false},
      {"in place, another file's run holds the journal locked while it reads it",
       ports::ResultMode::kRewrite, true,
       [&](const fs::path& result) {
         reader =
             ::open((result.parent_path() / ".report.txt.votamberlit-rollback").c_str(), O_RDONLY);
         ASSERT_GE(reader, 0);
         ASSERT_EQ(::flock(reader, LOCK_EX | LOCK_NB), 0);
       },
       kFormer, false},
      {"in place, written anew by the user", ports::ResultMode::kRewrite, true,
       [](const fs::path& result) { WriteFile(result, kEdit); }, kEdit, true},
      {"in place, deleted and made anew by a full run", ports::ResultMode::kRewrite, true,
       [](const fs::path& result) {
         fs::remove(result);
         fs::remove(result.parent_path() / "second.txt");
         ResultFile anew(result.string(), ports::ResultMode::kRewrite);
         anew.Write(kEdit);
         anew.Commit();
       },
       kEdit, false},
      {"append, left alone: cut back", ports::ResultMode::kAppend, false, [](const fs::path&) {},
       kFormer, false},
      {"append, another program appended after the kill", ports::ResultMode::kAppend, false,
       [](const fs::path& result) {
         std::ofstream(result, std::ios::binary | std::ios::app) << "theirs\r\n";
       },
       kFormer + "theirs\r\n", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const fs::path folder = NewFolder();
    const fs::path result = folder / "report.txt";
    WriteFile(result, kFormer);
    if (row.secondName) fs::create_hard_link(result, folder / "second.txt");
    ASSERT_EQ(KilledRun(result, row.mode), 128 + SIGKILL);
    row.meanwhile(result);
    std::vector<std::string> kept;
    try {
      kept = NextRun(result);
    } catch (const ports::IoError& error) {
      ADD_FAILURE() << "the next run failed: " << error.what();
    }
    if (reader >= 0) ::close(std::exchange(reader, -1));
    std::map<std::string, std::string> expected = {{"report.txt", row.expected}};
    if (fs::exists(folder / "second.txt")) expected["second.txt"] = row.expected;
    if (row.formerKept) expected["report.former.txt"] = kFormer;
    EXPECT_EQ(FolderContents(folder), expected);
    EXPECT_EQ(kept, row.formerKept
                        ? std::vector<std::string>{(folder / "report.former.txt").string()}
                        : std::vector<std::string>{});
  }
}

// Another file moved over the result's name after the kill (`mv new report.txt`): the killed run's
// file lives on under its second name, and its journal is the one way back for it. The next run on
// the moved file must leave the journal for the run on that second name.
// A run killed inside an append's write: the write may have put any front of its bytes after the
// run's known end, or none, and another program may append after the kill. The file size limit
// kills the run (SIGXFSZ) at a write that starts at the limit, after it has written up to it.
TEST_F(ResultFileRecoveryTest, AnAppendKilledInsideAWriteKeepsWhatAnotherProgramAppended) {
  const std::string first(3000, 'a');
  const std::string next = std::string(5000, 'b') + "\r\n";
  struct Row {
    const char* name;
    std::size_t reached;  // bytes of the killed write that reached the file
    std::string theirs;   // appended by another program after the kill
  };
  const Row rows[] = {
      {"none of the write, nobody else", 0, ""},
      {"none of the write, then another program's line", 0, "theirs\r\n"},
      {"part of the write, nobody else", 100, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const fs::path folder = NewFolder();
    const fs::path result = folder / "report.txt";
    WriteFile(result, kFormer);
    const int status = InChild([&] {
      try {
        ResultFile file(result.string(), ports::ResultMode::kAppend);
        file.Write(first);
        const rlim_t limit = kFormer.size() + first.size() + row.reached;
        const rlimit size{limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &size);
        // The tools take the limit as a full disk; a kill is what this row is about.
        ::signal(SIGXFSZ, SIG_DFL);
        file.Write(next);
      } catch (const ports::IoError&) {
      }
      return 1;
    });
    ASSERT_EQ(status, 128 + SIGXFSZ);
    ASSERT_EQ(fs::file_size(result), kFormer.size() + first.size() + row.reached);
    if (!row.theirs.empty()) {
      std::ofstream(result, std::ios::binary | std::ios::app) << row.theirs;
    }
    EXPECT_EQ(NextRun(result), std::vector<std::string>{});
    EXPECT_EQ(FolderContents(folder),
              (std::map<std::string, std::string>{{"report.txt", kFormer + row.theirs}}));
  }
}

TEST_F(ResultFileRecoveryTest, AFileMovedOverTheResultLeavesTheJournalOfItsOtherName) {
  for (const ports::ResultMode mode : {ports::ResultMode::kRewrite, ports::ResultMode::kAppend}) {
    SCOPED_TRACE(mode == ports::ResultMode::kAppend ? "append" : "rewrite in place");
    const fs::path folder = NewFolder();
    const fs::path result = folder / "report.txt";
    WriteFile(result, kFormer);
    fs::create_hard_link(result, folder / "second.txt");
    ASSERT_EQ(KilledRun(result, mode), 128 + SIGKILL);
    WriteFile(folder / "moved.txt", kEdit);
    fs::rename(folder / "moved.txt", result);
    try {
      EXPECT_EQ(NextRun(result), std::vector<std::string>{});
      EXPECT_EQ(NextRun(folder / "second.txt"), std::vector<std::string>{});
    } catch (const ports::IoError& error) {
      ADD_FAILURE() << "a next run failed: " << error.what();
    }
    EXPECT_EQ(FolderContents(folder),
              (std::map<std::string, std::string>{{"report.txt", kEdit}, {"second.txt", kFormer}}));
  }
}

TEST_F(ResultFileRecoveryTest, AUsersRewriteKeepsTheSetGroupIdBit) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to act as a user";
  const fs::path folder = NewFolder();
  fs::permissions(base_, fs::perms::owner_all | fs::perms::others_exec);
  // daemon's file, in its own group, which the kernel clears the bit of on daemon's writes.
  constexpr uid_t kUser = 1;
  constexpr gid_t kGroup = 1;
  ASSERT_EQ(::chown(folder.c_str(), kUser, kGroup), 0);
  const fs::path result = folder / "shared.txt";
  WriteFile(result, kFormer);
  ASSERT_EQ(::chown(result.c_str(), kUser, kGroup), 0);
  ASSERT_EQ(::chmod(result.c_str(), 02775), 0);
  const int run = InChild([&] {
    if (::setgroups(0, nullptr) != 0 || ::setresgid(kGroup, kGroup, kGroup) != 0 ||
        ::setresuid(kUser, kUser, kUser) != 0) {
      return 77;
    }
    try {
      ResultFile file(result.string(), ports::ResultMode::kRewrite);
      file.Write(kEdit);
      file.Commit();
    } catch (const ports::IoError&) {
      return 1;
    }
    return 0;
  });
  if (run == 77) GTEST_SKIP() << "cannot become the user daemon";
  ASSERT_EQ(run, 0);
  struct stat after {};
  ASSERT_EQ(::stat(result.c_str(), &after), 0);
  EXPECT_EQ(ReadFile(result), kEdit);
  EXPECT_EQ(after.st_mode & 07777, 02775u);
}

TEST_F(ResultFileRecoveryTest, AnAppendOnlyResultGetsNoBytesThatCannotBeTakenBack) {
  const fs::path folder = NewFolder();
  const fs::path result = folder / "log.txt";
  WriteFile(result, kFormer);
  if (std::system(("chattr +a " + result.string() + " 2>/dev/null").c_str()) != 0) {
    GTEST_SKIP() << "the append-only flag cannot be set here (a file system without it)";
  }
  for (const ports::ResultMode mode : {ports::ResultMode::kAppend, ports::ResultMode::kRewrite}) {
    SCOPED_TRACE(mode == ports::ResultMode::kAppend ? "append" : "rewrite");
    // Refused at the open (code 5), the run that would be killed writes nothing.
    const int killed = InChild([&] {
      try {
        ResultFile file(result.string(), mode);
        file.Write(kPartial);
        ::raise(SIGKILL);
      } catch (const ports::IoError& error) {
        return error.code();
      }
      return 1;
    });
    EXPECT_EQ(killed, ports::kFileAccessDenied);
    EXPECT_EQ(ReadFile(result), kFormer);
  }
  std::system(("chattr -a " + result.string()).c_str());
}

}  // namespace
}  // namespace platform
