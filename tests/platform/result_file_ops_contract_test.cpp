// One sequence of calls of the result file's operations, run against the fake that the
// transaction's tests stand on and against this system's own operations (POSIX here, Win32 under
// wine), every row held to one expectation for all of them: the fake proves the transaction only as
// far as it does what the real ones do. A row states what the transaction relies on: where a
// sequential write goes after positioned ones, which file a rewrite may replace, which lock keeps
// which handle off, what a name leads to after its file is made anew.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>

#include "platform/result_file_ops.h"
#include "support/fake_result_file_ops.h"
#include "support/temp_folder.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace platform {
namespace {

namespace fs = std::filesystem;

// Where a row runs: a set of operations and the files they work on, made and looked at from
// outside the operations.
class Place {
 public:
  virtual ~Place() = default;
  virtual ResultFileOps& Ops() = 0;
  // The folder, ending in its separator, as the operations name it.
  virtual std::string Folder() const = 0;
  virtual void Make(const std::string& name, const std::string& bytes) = 0;
  virtual std::string Read(const std::string& name) const = 0;
  virtual void Link(const std::string& existing, const std::string& second) = 0;
  // Whether files can be given to another user here.
  virtual bool HasAnotherUser() const = 0;
  virtual void GiveAway(const std::string& name) = 0;
};

class FakePlace final : public Place {
 public:
  ResultFileOps& Ops() override { return ops_; }
  std::string Folder() const override { return "d/"; }
  void Make(const std::string& name, const std::string& bytes) override {
    disk_.Make(Folder() + name, bytes);
  }
  std::string Read(const std::string& name) const override {
    return disk_.names.at(Folder() + name)->bytes;
  }
  void Link(const std::string& existing, const std::string& second) override {
    disk_.names[Folder() + second] = disk_.names.at(Folder() + existing);
  }
  bool HasAnotherUser() const override { return true; }
  void GiveAway(const std::string& name) override {
    // What the fake knows of an owner: that a new file could not be given it.
    disk_.names.at(Folder() + name)->uncopiable = true;
  }

 private:
  support::FakeDisk disk_;
  support::FakeResultFileOps ops_{disk_};
};

class SystemPlace final : public Place {
 public:
  SystemPlace()
      : folder_(support::MakeTempFolder("result-file-ops")), ops_(SystemResultFileOps()) {}
  ~SystemPlace() override {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  ResultFileOps& Ops() override { return *ops_; }
  std::string Folder() const override { return (folder_ / "").string(); }
  void Make(const std::string& name, const std::string& bytes) override {
    std::ofstream(folder_ / name, std::ios::binary) << bytes;
  }
  std::string Read(const std::string& name) const override {
    std::ifstream in(folder_ / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  void Link(const std::string& existing, const std::string& second) override {
    fs::create_hard_link(folder_ / existing, folder_ / second);
  }
  // Windows files have owners too, but nothing a run does depends on them.
#ifdef _WIN32
  bool HasAnotherUser() const override { return false; }
  void GiveAway(const std::string&) override {}
#else
  // Only root can give a file away.
  bool HasAnotherUser() const override { return ::geteuid() == 0; }
  void GiveAway(const std::string& name) override {
    constexpr uid_t kNobody = 65534;
    ASSERT_EQ(::chown((folder_ / name).c_str(), kNobody, static_cast<gid_t>(-1)), 0);
  }
#endif

 private:
  fs::path folder_;
  std::unique_ptr<ResultFileOps> ops_;
};

// The row's observations, one word or a file's bytes each, in the order made.
using Steps = std::function<std::string(Place& place)>;

struct Row {
  const char* name;
  Steps steps;
  const char* expected;
  // Runs only where the place has another user to give a file to.
  bool anotherUser = false;
};

void WriteAll(ResultFileOps& ops, FileHandle file, std::string_view bytes) {
  ops.Write(file, bytes, -1);
}

std::string ReadOne(ResultFileOps& ops, FileHandle file, unsigned long long offset) {
  char byte = 0;
  return ops.ReadAt(file, offset, &byte, 1) == 1 ? std::string(1, byte) : "-";
}

OpenedTarget OpenTarget(Place& place, const std::string& name, ports::ResultMode mode) {
  return place.Ops().OpenTarget(place.Folder() + name, mode);
}

// What a rewrite of `name` would do: "staged" beside it, or "in place" where the new file could
// not take its place unchanged.
std::string RewriteOf(Place& place, const std::string& name) {
  ResultFileOps& ops = place.Ops();
  OpenedTarget target = OpenTarget(place, name, ports::ResultMode::kRewrite);
  const std::string stagedName = "." + name + ".new";
  NewFile staged = ops.CreateBeside(target.folder, stagedName, &target);
  const bool made = staged.file != kNoFile;
  ops.CloseQuietly(staged.file);
  if (staged.named) ops.Remove(target.folder, stagedName);
  ops.CloseQuietly(target.file);
  return made ? "staged" : "in place";
}

std::string Word(bool yes) { return yes ? "yes" : "no"; }

std::string Word(LockOutcome outcome) {
  switch (outcome) {
    case LockOutcome::kTaken:
      return "taken";
    case LockOutcome::kHeld:
      return "held";
    case LockOutcome::kNotKept:
      return "not kept";
  }
  return "?";
}

const Row kRows[] = {
    {"sequential writes go on where the last one ended, whatever positioned calls came between",
     [](Place& place) {
       ResultFileOps& ops = place.Ops();
       const FileHandle file = ops.CreateNamed(place.Folder(), "f");
       WriteAll(ops, file, "abc");
       ops.WriteAt(file, 0, "XYZWVU");
       const std::string read = ReadOne(ops, file, 0);
       const unsigned long long end = ops.EndOffset(file);
       WriteAll(ops, file, "de");
       ops.Close(file);
       return read + " " + std::to_string(end) + " " + place.Read("f");
     },
     "X 6 XYZdeU"},
    {"a target played back and cut, then rewritten in place from its start",
     [](Place& place) {
       ResultFileOps& ops = place.Ops();
       place.Make("out", "torn bytes");
       OpenedTarget target = OpenTarget(place, "out", ports::ResultMode::kRewrite);
       ops.WriteAt(target.file, 0, "former bytes and more");
       ops.Truncate(target.file, 12);
       WriteAll(ops, target.file, "new");
       ops.Truncate(target.file, 3);
       ops.Close(target.file);
       return place.Read("out");
     },
     "new"},
    {"a cut leaves the position where it was",
     [](Place& place) {
       ResultFileOps& ops = place.Ops();
       const FileHandle file = ops.CreateNamed(place.Folder(), "f");
       WriteAll(ops, file, "abcdef");
       ops.Truncate(file, 2);
       WriteAll(ops, file, "X");
       ops.Close(file);
       const std::string bytes = place.Read("f");
       return bytes == std::string("ab\0\0\0\0X", 7) ? std::string("hole") : bytes;
     },
     "hole"},
    {"an append writes at the end, wherever positioned writes and other handles left it",
     [](Place& place) {
       ResultFileOps& ops = place.Ops();
       place.Make("out", "abc");
       OpenedTarget target = OpenTarget(place, "out", ports::ResultMode::kAppend);
       ops.WriteAt(target.file, 0, "X");
       WriteAll(ops, target.file, "de");
       OpenedTarget second = OpenTarget(place, "out", ports::ResultMode::kRewrite);
       ops.WriteAt(second.file, 5, "fg");
       ops.Close(second.file);
       WriteAll(ops, target.file, "h");
       ops.Close(target.file);
       return place.Read("out");
     },
     "Xbcdefgh"},
    {"a lock keeps every other handle of the file off until its own is closed, and no other file",
     [](Place& place) {
       ResultFileOps& ops = place.Ops();
       place.Make("out", "abc");
       OpenedTarget first = OpenTarget(place, "out", ports::ResultMode::kRewrite);
       OpenedTarget second = OpenTarget(place, "out", ports::ResultMode::kAppend);
       const FileHandle other = ops.CreateNamed(place.Folder(), "other");
       std::string seen = Word(ops.TryLock(first.file));
       seen += " " + Word(ops.TryLock(second.file));
       seen += " " + Word(ops.TryLock(other));
       ops.Close(first.file);
       seen += " " + Word(ops.TryLock(second.file));
       ops.Close(second.file);
       ops.Close(other);
       return seen;
     },
     "taken held taken taken"},
    {"a file with a second name is rewritten in place, one with one name through a new file",
     [](Place& place) {
       place.Make("out", "abc");
       const std::string alone = RewriteOf(place, "out");
       place.Link("out", "second");
       return alone + ", " + RewriteOf(place, "out");
     },
     "staged, in place"},
    {"a file of another user is rewritten in place",
     [](Place& place) {
       place.Make("out", "abc");
       place.GiveAway("out");
       return RewriteOf(place, "out");
     },
     "in place", true},
    {"a name made anew after its file was deleted leads to the new file",
     [](Place& place) {
       ResultFileOps& ops = place.Ops();
       place.Make("out", "old");
       ops.Remove(place.Folder(), "out");
       const bool gone = !ops.IdentityOf(place.Folder(), "out").has_value();
       const FileHandle made = ops.CreateNamed(place.Folder(), "out");
       WriteAll(ops, made, "new");
       ops.Close(made);
       OpenedTarget now = OpenTarget(place, "out", ports::ResultMode::kRewrite);
       const bool agrees = ops.IdentityOf(place.Folder(), "out") == now.identity;
       ops.Close(now.file);
       return Word(gone) + " " + Word(agrees) + " " + place.Read("out");
     },
     "yes yes new"},
};

template <class MakePlace>
void RunRows(const char* placeName, MakePlace makePlace) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(std::string(placeName) + ": " + row.name);
    std::unique_ptr<Place> place = makePlace();
    if (row.anotherUser && !place->HasAnotherUser()) continue;
    try {
      EXPECT_EQ(row.steps(*place), row.expected);
    } catch (const ports::IoError& error) {
      ADD_FAILURE() << "failed: " << error.what();
    }
  }
}

TEST(ResultFileOpsContract, TheFakeDoesWhatTheRealOperationsDo) {
  RunRows("fake", [] { return std::make_unique<FakePlace>(); });
}

TEST(ResultFileOpsContract, ThisSystemsOperations) {
  RunRows("system", [] { return std::make_unique<SystemPlace>(); });
}

}  // namespace
}  // namespace platform
