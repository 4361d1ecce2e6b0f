// A hostile neighbour in a shared folder: another user (nobody) plants a file under each name a run
// on the result uses beside it, in a sticky folder that everyone may add to, as the system's
// temporary folder is. The plants are of each kind a run might mistake for its own: a journal
// forged with everything the result's owner's would hold (its identity can be read without any
// right to the file), a pipe, a link, an empty file, a sparse one of 100 GB, one held locked.
// Whatever the plant, the victim's run, root's or a user's, rewriting, rewriting in place or
// appending, must succeed and leave exactly its own content, and the plant as it was.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/journal.h"
#include "platform/result_file.h"
#include "platform/result_file_ops.h"
#include "ports/io_error.h"
#include "support/files.h"
#include "support/temp_folder.h"

namespace platform {
namespace {

using support::ReadFile;
using support::WriteFile;

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;
// The victim when it is a user: daemon, there on every Debian system.
constexpr uid_t kVictimUser = 1;
constexpr gid_t kVictimGroup = 1;

const std::string kFormer = "the victim's former line\r\n";
const std::string kNew = "the victim's new line\r\n";
const std::string kAttackers = "the attacker's bytes\r\n";

// Becomes `uid` for good (root stays root); false where that is refused.
bool Become(uid_t uid, gid_t gid) {
  if (uid == 0) return true;
  return ::setgroups(0, nullptr) == 0 && ::setresgid(gid, gid, gid) == 0 &&
         ::setresuid(uid, uid, uid) == 0;
}

// Runs `step` in a child process as `uid`; its exit status (77: the user could not be taken on).
int RunAs(uid_t uid, gid_t gid, const std::function<int()>& step) {
  const pid_t child = ::fork();
  if (child == 0) {
    if (!Become(uid, gid)) ::_exit(77);
    ::_exit(step());
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

enum class Plant { kForgedInPlace, kForgedAppend, kPipe, kLink, kEmpty, kSparse, kLocked };

struct PlantKind {
  const char* name;
  Plant plant;
};

const PlantKind kPlants[] = {
    {"a journal forged in place with the victim's identity", Plant::kForgedInPlace},
    {"an append journal forged with length 0", Plant::kForgedAppend},
    {"a pipe", Plant::kPipe},
    {"a link to the victim's result", Plant::kLink},
    {"an empty file anyone may write", Plant::kEmpty},
    {"a sparse file of 100 GB", Plant::kSparse},
    {"a forged journal held locked", Plant::kLocked},
};

// A journal as a run of the victim's would make it, but made by the attacker: the identity is
// what anyone may read of the result, the state what stat shows, the bytes the attacker's.
int Forge(const fs::path& folder, const std::string& name, const fs::path& result,
          JournalKind kind) {
  struct stat info {};
  if (::stat(result.c_str(), &info) != 0) return 10;
  OpenedTarget target;
  target.identity = {static_cast<unsigned long long>(info.st_dev),
                     static_cast<unsigned long long>(info.st_ino)};
  struct statx birth {};
  if (::statx(AT_FDCWD, result.c_str(), 0, STATX_BTIME, &birth) == 0 &&
      (birth.stx_mask & STATX_BTIME)) {
    target.incarnation = static_cast<unsigned long long>(birth.stx_btime.tv_sec) * 1000000000ull +
                         birth.stx_btime.tv_nsec;
  }
  const FileState state{static_cast<unsigned long long>(info.st_size),
                        static_cast<unsigned long long>(info.st_mtim.tv_sec) * 1000000000ull +
                            static_cast<unsigned long long>(info.st_mtim.tv_nsec)};
  std::unique_ptr<ResultFileOps> ops = SystemResultFileOps();
  const fs::path bytes = folder / ("attacker-" + name);
  WriteFile(bytes, kAttackers);
  const int source = ::open(bytes.c_str(), O_RDONLY);
  fs::remove(bytes);
  try {
    std::unique_ptr<JournalWriter> journal =
        JournalWriter::Make(*ops, folder.string() + "/", name, target, kind, 0, source, state);
    if (!journal) return 11;
  } catch (const ports::IoError&) {
    return 12;
  }
  ::close(source);
  return ::chmod((folder / name).c_str(), 0666) == 0 ? 0 : 13;
}

// What a plant is, to tell whether it is still as it was.
std::string Describe(const fs::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return "(gone)";
  std::string text = std::to_string(info.st_mode) + " " + std::to_string(info.st_uid) + " " +
                     std::to_string(info.st_size);
  if (S_ISLNK(info.st_mode)) text += " -> " + fs::read_symlink(path).string();
  if (S_ISREG(info.st_mode) && info.st_size < 4096) text += " " + ReadFile(path);
  return text;
}

class ResultFileNeighbourTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to act as two users";
    base_ = support::MakeTempFolder("result-file-neighbour");
    fs::permissions(base_, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  }
  void TearDown() override {
    std::error_code ignored;
    if (!base_.empty()) fs::remove_all(base_, ignored);
  }

  // A sticky folder everyone may add to.
  fs::path SharedFolder() {
    const fs::path folder = base_ / ("shared" + std::to_string(rows_++));
    fs::create_directory(folder);
    ::chmod(folder.c_str(), 01777);
    return folder;
  }

  fs::path base_;
  int rows_ = 0;
};

// The attacker's plant, made as nobody; for a locked one, the process that holds the lock stays
// until the returned pipe is closed.
struct Planted {
  int status = 0;
  pid_t holder = -1;
  int release = -1;
};

Planted MakePlant(Plant plant, const fs::path& folder, const std::string& name,
                  const fs::path& result) {
  Planted planted;
  const fs::path path = folder / name;
  if (plant != Plant::kLocked) {
    planted.status = RunAs(kNobody, kNogroup, [&]() -> int {
      ::umask(0);
      switch (plant) {
        case Plant::kForgedInPlace:
          return Forge(folder, name, result, JournalKind::kInPlace);
        case Plant::kForgedAppend:
          return Forge(folder, name, result, JournalKind::kAppend);
        case Plant::kPipe:
          return ::mkfifo(path.c_str(), 0666) == 0 ? 0 : 20;
        case Plant::kLink:
          return ::symlink(result.c_str(), path.c_str()) == 0 ? 0 : 21;
        case Plant::kEmpty:
          return ::close(::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0666)) == 0 ? 0 : 22;
        case Plant::kSparse: {
          const int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0666);
          return fd >= 0 && ::ftruncate(fd, 100ll << 30) == 0 && ::close(fd) == 0 ? 0 : 23;
        }
        case Plant::kLocked:
          break;
      }
      return 29;
    });
    return planted;
  }
  int ready[2];
  int release[2];
  if (::pipe(ready) != 0 || ::pipe(release) != 0) {
    planted.status = 30;
    return planted;
  }
  planted.holder = ::fork();
  if (planted.holder == 0) {
    ::close(ready[0]);
    ::close(release[1]);
    if (!Become(kNobody, kNogroup)) ::_exit(77);
    ::umask(0);
    char byte = Forge(folder, name, result, JournalKind::kAppend) == 0 ? 'r' : 'x';
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0) byte = 'x';
    [[maybe_unused]] ssize_t sent = ::write(ready[1], &byte, 1);
    [[maybe_unused]] ssize_t got = ::read(release[0], &byte, 1);
    ::_exit(0);
  }
  ::close(ready[1]);
  ::close(release[0]);
  char byte = 0;
  planted.status = ::read(ready[0], &byte, 1) == 1 && byte == 'r' ? 0 : 31;
  ::close(ready[0]);
  planted.release = release[1];
  return planted;
}

void Release(Planted& planted) {
  if (planted.holder <= 0) return;
  ::close(planted.release);
  int status = 0;
  ::waitpid(planted.holder, &status, 0);
}

enum class Way { kRewrite, kRewriteInPlace, kAppend };

TEST_F(ResultFileNeighbourTest, NothingPlantedBesideAResultChangesItOrStopsItsRun) {
  struct Victim {
    const char* name;
    uid_t uid;
    gid_t gid;
    mode_t mode;
  };
  const Victim victims[] = {{"root's result", 0, 0, 0644},
                            {"a user's result", kVictimUser, kVictimGroup, 0600}};
  struct WayCase {
    const char* name;
    Way way;
  };
  const WayCase ways[] = {{"rewrite", Way::kRewrite},
                          {"rewrite in place", Way::kRewriteInPlace},
                          {"append", Way::kAppend}};
  const char* const suffixes[] = {".votamberlit-rollback", ".votamberlit-new"};
  for (const Victim& victim : victims) {
    for (const WayCase& way : ways) {
      for (const PlantKind& kind : kPlants) {
        for (const char* suffix : suffixes) {
          SCOPED_TRACE(std::string(victim.name) + ", " + way.name + ", " + kind.name + " as ." +
                       "report.txt" + suffix);
          const fs::path folder = SharedFolder();
          const fs::path result = folder / "report.txt";
          WriteFile(result, kFormer);
          ASSERT_EQ(::chown(result.c_str(), victim.uid, victim.gid), 0);
          ASSERT_EQ(::chmod(result.c_str(), victim.mode), 0);
          // A second name: rewritten in place.
          if (way.way == Way::kRewriteInPlace) fs::create_hard_link(result, folder / "second");
          const std::string plantName = std::string(".report.txt") + suffix;
          Planted planted = MakePlant(kind.plant, folder, plantName, result);
          if (planted.status == 77) GTEST_SKIP() << "cannot become the user nobody";
          ASSERT_EQ(planted.status, 0);
          const std::string plantBefore = Describe(folder / plantName);

          const int run = RunAs(victim.uid, victim.gid, [&]() -> int {
            try {
              ResultFile::RecoverKilledRun(result.string());
              ResultFile file(result.string(), way.way == Way::kAppend
                                                   ? ports::ResultMode::kAppend
                                                   : ports::ResultMode::kRewrite);
              file.Write(kNew);
              file.Commit();
            } catch (const ports::IoError& error) {
              return 100 + error.code() % 100;
            }
            return 0;
          });
          Release(planted);
          if (run == 77) GTEST_SKIP() << "cannot become the victim user";
          EXPECT_EQ(run, 0);
          EXPECT_EQ(ReadFile(result), way.way == Way::kAppend ? kFormer + kNew : kNew);
          EXPECT_EQ(Describe(folder / plantName), plantBefore);
        }
      }
    }
  }
}

// After a killed rewrite in place and the user's edit, the next run keeps the former bytes beside
// the result under a name for a user, "report.former.txt". The attacker has planted each kind of
// file under that name first: the former bytes go under the next name, the plant stays as it was.
TEST_F(ResultFileNeighbourTest, NothingPlantedUnderTheKeptFormerNameTakesTheFormerBytes) {
  struct Victim {
    const char* name;
    uid_t uid;
    gid_t gid;
  };
  const Victim victims[] = {{"root's result", 0, 0},
                            {"a user's result", kVictimUser, kVictimGroup}};
  const std::string edit = "the victim's edit\r\n";
  for (const Victim& victim : victims) {
    for (const PlantKind& kind : kPlants) {
      SCOPED_TRACE(std::string(victim.name) + ", " + kind.name + " as report.former.txt");
      const fs::path folder = SharedFolder();
      const fs::path result = folder / "report.txt";
      WriteFile(result, kFormer);
      ASSERT_EQ(::chown(result.c_str(), victim.uid, victim.gid), 0);
      fs::create_hard_link(result, folder / "second");
      const int killed = RunAs(victim.uid, victim.gid, [&]() -> int {
        try {
          ResultFile file(result.string(), ports::ResultMode::kRewrite);
          file.Write(kNew);
          ::kill(::getpid(), SIGKILL);
        } catch (const ports::IoError&) {
        }
        return 1;
      });
      if (killed == 77) GTEST_SKIP() << "cannot become the victim user";
      ASSERT_EQ(killed, 128 + SIGKILL);
      ASSERT_EQ(RunAs(victim.uid, victim.gid,
                      [&] {
                        WriteFile(result, edit);
                        return 0;
                      }),
                0);
      Planted planted = MakePlant(kind.plant, folder, "report.former.txt", result);
      if (planted.status == 77) GTEST_SKIP() << "cannot become the user nobody";
      ASSERT_EQ(planted.status, 0);
      const std::string plantBefore = Describe(folder / "report.former.txt");

      const int run = RunAs(victim.uid, victim.gid, [&]() -> int {
        try {
          const std::vector<std::string> kept = ResultFile::RecoverKilledRun(result.string());
          if (kept != std::vector<std::string>{(folder / "report.former-2.txt").string()}) {
            return 50;
          }
        } catch (const ports::IoError& error) {
          return 100 + error.code() % 100;
        }
        return 0;
      });
      Release(planted);
      EXPECT_EQ(run, 0);
      EXPECT_EQ(ReadFile(result), edit);
      EXPECT_EQ(ReadFile(folder / "report.former-2.txt"), kFormer);
      struct stat kept {};
      ASSERT_EQ(::lstat((folder / "report.former-2.txt").c_str(), &kept), 0);
      EXPECT_EQ(kept.st_uid, victim.uid);
      EXPECT_EQ(Describe(folder / "report.former.txt"), plantBefore);
    }
  }
}

}  // namespace
}  // namespace platform
