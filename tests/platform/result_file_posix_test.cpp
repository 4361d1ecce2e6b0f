// The result file on a real POSIX file system: two processes on one result, and what a rewrite
// keeps of what the file carries besides its bytes (access rules, extended attributes, inode
// flags). Fixtures the file system or the privileges here do not allow skip with their reason.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/fs.h>
#endif

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string>

#include "platform/result_file.h"
#include "ports/io_error.h"
#include "support/files.h"
#include "support/temp_folder.h"

namespace platform {
namespace {

using support::ReadFile;
using support::Snapshot;
using support::WriteFile;

namespace fs = std::filesystem;

const std::string kFormer = "earlier line\r\n";
const std::string kNew = "new line\r\n";

std::optional<std::string> Attribute(const fs::path& path, const char* name) {
  char value[4096];
  const ssize_t size = ::getxattr(path.c_str(), name, value, sizeof value);
  if (size < 0) return std::nullopt;
  return std::string(value, static_cast<std::size_t>(size));
}

// Runs `step` in a child process that holds a result open; the child waits for a byte on its pipe
// before it commits, and exits with 0 when all went as it expected.
class Holder {
 public:
  explicit Holder(const std::function<int(int waitFd)>& step) {
    int toChild[2];
    int fromChild[2];
    if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(toChild[1]);
      ::close(fromChild[0]);
      signalFd_ = fromChild[1];
      ::_exit(step(toChild[0]));
    }
    ::close(toChild[0]);
    ::close(fromChild[1]);
    goFd_ = toChild[1];
    readyFd_ = fromChild[0];
  }

  // Whether the child got as far as holding the result.
  bool Ready() {
    char byte = 0;
    return pid_ > 0 && ::read(readyFd_, &byte, 1) == 1;
  }

  // Lets the child go on, and returns its exit status.
  int Finish() {
    char byte = 'g';
    [[maybe_unused]] ssize_t sent = ::write(goFd_, &byte, 1);
    ::close(goFd_);
    ::close(readyFd_);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  // In the child: tells the parent it holds the result, and waits for its go.
  static void SignalReadyAndWait(int waitFd) {
    char byte = 'r';
    [[maybe_unused]] ssize_t sent = ::write(signalFd_, &byte, 1);
    [[maybe_unused]] ssize_t got = ::read(waitFd, &byte, 1);
  }

 private:
  pid_t pid_ = -1;
  int goFd_ = -1;
  int readyFd_ = -1;
  static inline int signalFd_ = -1;
};

class ResultFilePosixTest : public ::testing::Test {
 protected:
  void SetUp() override { folder_ = support::MakeTempFolder("result-file-posix"); }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  fs::path NewFolder() {
    const fs::path folder = folder_ / ("row" + std::to_string(rows_++));
    fs::create_directory(folder);
    return folder;
  }

  fs::path folder_;
  int rows_ = 0;
};

TEST_F(ResultFilePosixTest, ASecondProcessOnAHeldResultFailsAtOnceAndChangesNothing) {
  struct Case {
    const char* name;
    ports::ResultMode holder;
    bool secondName;  // rewritten in place
    ports::ResultMode second;
    std::string expected;  // once the holder has committed
  };
  const Case cases[] = {
      {"rewrite by rename held, a rewrite tries", ports::ResultMode::kRewrite, false,
       ports::ResultMode::kRewrite, kNew},
      {"rewrite by rename held, an append tries", ports::ResultMode::kRewrite, false,
       ports::ResultMode::kAppend, kNew},
      {"rewrite in place held, an append tries", ports::ResultMode::kRewrite, true,
       ports::ResultMode::kAppend, kNew},
      {"append held, a rewrite tries", ports::ResultMode::kAppend, false,
       ports::ResultMode::kRewrite, kFormer + kNew},
      {"append held, an append tries", ports::ResultMode::kAppend, false,
       ports::ResultMode::kAppend, kFormer + kNew},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = NewFolder();
    const fs::path result = folder / "out.txt";
    WriteFile(result, kFormer);
    if (c.secondName) fs::create_hard_link(result, folder / "second.txt");
    Holder holder([&](int waitFd) {
      try {
        ResultFile file(result.string(), c.holder);
        file.Write(kNew);
        Holder::SignalReadyAndWait(waitFd);
        file.Commit();
      } catch (...) {
        return 1;
      }
      return 0;
    });
    ASSERT_TRUE(holder.Ready());
    const auto during = Snapshot(folder);
    try {
      ResultFile second(result.string(), c.second);
      second.Write("second run\r\n");
      second.Commit();
      ADD_FAILURE() << "the second run was let in";
    } catch (const ports::IoError& error) {
      EXPECT_EQ(error.code(), ports::kFileAccessDenied);
      EXPECT_STREQ(error.what(), "File access denied");
    }
    EXPECT_EQ(Snapshot(folder), during);
    EXPECT_EQ(holder.Finish(), 0);
    EXPECT_EQ(ReadFile(result), c.expected);
    if (c.secondName) {
      EXPECT_EQ(ReadFile(folder / "second.txt"), c.expected);
    }
  }
}

TEST_F(ResultFilePosixTest, AFailedAppendCutsBackOnlyWhatEndsTheFile) {
  // The holder's second write meets a file size limit (EFBIG) and the append rolls back. The
  // limit leaves room for the journal.
  constexpr rlim_t kLimit = 1024;
  const std::string first = "appended first\r\n";
  const std::string second(1100, 'x');
  struct Case {
    const char* name;
    std::string theirs;  // appended by another program between the two writes
  };
  const Case cases[] = {
      {"nobody else appended: cut back to the former length", ""},
      {"another program appended: nothing is cut", "theirs\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = NewFolder();
    const fs::path result = folder / "out.txt";
    WriteFile(result, kFormer);
    Holder holder([&](int waitFd) {
      std::signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{kLimit, kLimit};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
      try {
        ResultFile file(result.string(), ports::ResultMode::kAppend);
        file.Write(first);
        Holder::SignalReadyAndWait(waitFd);
        file.Write(second);
        file.Commit();
      } catch (const ports::IoError& error) {
        return error.code() == ports::kDiskFull ? 0 : 3;
      }
      return 4;
    });
    ASSERT_TRUE(holder.Ready());
    {
      std::ofstream other(result, std::ios::binary | std::ios::app);
      other << c.theirs;
    }
    EXPECT_EQ(holder.Finish(), 0);
    const std::string left =
        c.theirs.empty() ? kFormer : (kFormer + first + c.theirs + second).substr(0, kLimit);
    EXPECT_EQ(ReadFile(result), left);
    EXPECT_EQ(Snapshot(folder).size(), 1u);
  }
}

TEST_F(ResultFilePosixTest, ARewriteOfAMountedFileGoesInPlace) {
  // A file bind-mounted over the result: renaming over a mount point is refused (EBUSY).
  const fs::path folder = NewFolder();
  const fs::path result = folder / "out.txt";
  const fs::path source = folder / "mounted.txt";
  WriteFile(result, "covered\r\n");
  WriteFile(source, kFormer);
  const pid_t child = ::fork();
  if (child == 0) {
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount(source.c_str(), result.c_str(), nullptr, MS_BIND, nullptr) != 0) {
      ::_exit(77);
    }
    try {
      ResultFile file(result.string(), ports::ResultMode::kRewrite);
      file.Write(kNew);
      file.Commit();
    } catch (...) {
      ::_exit(1);
    }
    // Seen through the mount: the mounted file holds the new bytes.
    ::_exit(ReadFile(result) == kNew ? 0 : 2);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no mount namespace of its own can be made here";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(ReadFile(source), kNew);
  EXPECT_EQ(ReadFile(result), "covered\r\n");
  // No staging or rollback file is left.
  EXPECT_EQ(Snapshot(folder).size(), 2u);
}

TEST_F(ResultFilePosixTest, AnotherUsersRollbackFileInTheFolderIsLeftAlone) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to act as another user";
  const fs::path folder = NewFolder();
  fs::permissions(folder, fs::perms::all);
  // A run of root's on another file of the folder, still going on or killed.
  const fs::path theirs = folder / ".other.txt.votamberlit-rollback";
  WriteFile(theirs, "not the nobody user's to read");
  fs::permissions(theirs, fs::perms::owner_read | fs::perms::owner_write);
  const fs::path result = folder / "mine.txt";
  WriteFile(result, kFormer);
  fs::permissions(result, fs::perms::all);
  const pid_t child = ::fork();
  if (child == 0) {
    constexpr uid_t kNobody = 65534;
    constexpr gid_t kNogroup = 65534;
    if (::setgroups(0, nullptr) != 0 || ::setresgid(kNogroup, kNogroup, kNogroup) != 0 ||
        ::setresuid(kNobody, kNobody, kNobody) != 0) {
      ::_exit(77);
    }
    for (const ports::ResultMode mode : {ports::ResultMode::kAppend, ports::ResultMode::kRewrite}) {
      try {
        ResultFile file(result.string(), mode);
        file.Write(kNew);
        file.Commit();
      } catch (...) {
        ::_exit(1);
      }
    }
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "cannot become the user nobody";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(ReadFile(result), kNew);
  EXPECT_EQ(ReadFile(theirs), "not the nobody user's to read");
}

// Runs `command` through the shell; false when it fails.
bool Shell(const std::string& command) {
  return std::system((command + " 2>/dev/null").c_str()) == 0;
}

TEST_F(ResultFilePosixTest, ARewriteGivesNoAccessTheFormerFileDidNotGive) {
  const fs::path probe = folder_ / "probe";
  WriteFile(probe, "");
  // The package list installs setfacl: its absence is a fault of the machine, not a reason.
  ASSERT_TRUE(Shell("command -v setfacl >/dev/null")) << "setfacl is missing (package acl)";
  if (!Shell("setfacl -m u:nobody:r " + probe.string())) {
    GTEST_SKIP() << "access control lists cannot be set here (a file system without them)";
  }
  struct Case {
    const char* name;
    const char* fileAcl;  // given to the result itself before the run, or nothing
    bool secondName;      // rewritten in place
  };
  const Case cases[] = {
      {"no rules of its own, replaced by rename", nullptr, false},
      {"rules of its own, replaced by rename", "u:daemon:rw", false},
      {"no rules of its own, in place", nullptr, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = NewFolder();
    // Every new file in the folder would let the user nobody read it.
    ASSERT_TRUE(Shell("setfacl -d -m u:nobody:r " + folder.string()));
    const fs::path result = folder / "out.txt";
    WriteFile(result, kFormer);
    fs::permissions(result, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ASSERT_TRUE(Shell("setfacl -b " + result.string()));
    if (c.fileAcl != nullptr) {
      ASSERT_TRUE(Shell(std::string("setfacl -m ") + c.fileAcl + " " + result.string()));
    }
    if (c.secondName) fs::create_hard_link(result, folder / "second.txt");
    const std::optional<std::string> rules = Attribute(result, "system.posix_acl_access");
    struct stat before {};
    ASSERT_EQ(::stat(result.c_str(), &before), 0);
    {
      ResultFile file(result.string(), ports::ResultMode::kRewrite);
      file.Write(kNew);
      file.Commit();
    }
    EXPECT_EQ(ReadFile(result), kNew);
    EXPECT_EQ(Attribute(result, "system.posix_acl_access"), rules);
    struct stat after {};
    ASSERT_EQ(::stat(result.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode, before.st_mode);
  }
}

TEST_F(ResultFilePosixTest, ARewriteKeepsExtendedAttributes) {
  const fs::path result = NewFolder() / "out.txt";
  WriteFile(result, kFormer);
  const std::string note = "kept with the file";
  if (::setxattr(result.c_str(), "user.note", note.data(), note.size(), 0) != 0) {
    GTEST_SKIP() << "user attributes cannot be set here: " << std::strerror(errno);
  }
  {
    ResultFile file(result.string(), ports::ResultMode::kRewrite);
    file.Write(kNew);
    file.Commit();
  }
  EXPECT_EQ(ReadFile(result), kNew);
  EXPECT_EQ(Attribute(result, "user.note"), note);
}

#if defined(__linux__) && defined(FS_IOC_GETFLAGS)
int FlagsOf(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  int flags = -1;
  if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) flags = -1;
  if (fd >= 0) ::close(fd);
  return flags;
}

TEST_F(ResultFilePosixTest, ARewriteKeepsInodeFlags) {
  const fs::path result = NewFolder() / "out.txt";
  WriteFile(result, kFormer);
  // No dump and no access times: flags a user may set, which change nothing of the writing.
  if (!Shell("chattr +d +A " + result.string())) {
    GTEST_SKIP() << "inode flags cannot be set here (no chattr, or a file system without them)";
  }
  const int flags = FlagsOf(result);
  ASSERT_NE(flags, -1);
  {
    ResultFile file(result.string(), ports::ResultMode::kRewrite);
    file.Write(kNew);
    file.Commit();
  }
  EXPECT_EQ(ReadFile(result), kNew);
  EXPECT_EQ(FlagsOf(result), flags);
}
#endif

}  // namespace
}  // namespace platform
