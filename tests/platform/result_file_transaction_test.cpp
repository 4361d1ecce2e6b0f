// The result file's transaction over the fake file operations: every kind of call failing at every
// position, and a kill before every call, in each way a result can be kept. A failed run leaves
// every file as it found it; a run that reports success leaves the complete new content; after a
// kill, the next run on the result finds the former or the complete new content and no file the
// killed run made. The same table runs on every system, under the sanitizers and under wine.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/result_file.h"
#include "support/fake_result_file_ops.h"

namespace platform {
namespace {

using support::FakeDisk;
using support::FakeResultFileOps;
using support::Killed;

const std::string kResult = "d/out.txt";
const std::string kFormer = "earlier line\r\nsecond earlier line\r\n";
const std::vector<std::string> kWrites = {"one\r\n", "two\r\n", "three and more\r\n"};

std::string NewBytes() {
  std::string bytes;
  for (const std::string& write : kWrites) bytes += write;
  return bytes;
}

// Each row names only what differs from a plain run: a system with unnamed files, a folder that
// takes new files, a rename that goes through.
struct Case {
  const char* name;
  std::optional<std::string> former;  // nothing: no result yet
  ports::ResultMode mode;
  bool secondName = false;          // the result has a second name: rewritten in place
  bool unnamedFiles = true;         // the system makes files without a name
  bool folderTakesNewFiles = true;  // else no rollback file: former bytes kept in memory
  bool renameRefused = false;       // the rename over the result is refused as busy
  bool inPlace = false;             // the rewrite overwrites the result's own bytes
};

constexpr ports::ResultMode kRewrite = ports::ResultMode::kRewrite;
constexpr ports::ResultMode kAppend = ports::ResultMode::kAppend;

const Case kCases[] = {
    {.name = "new result, unnamed until the commit", .former = std::nullopt, .mode = kRewrite},
    {.name = "new result, named staging file",
     .former = std::nullopt,
     .mode = kRewrite,
     .unnamedFiles = false},
    {.name = "new result by an append", .former = std::nullopt, .mode = kAppend},
    {.name = "rewrite replaced by rename", .former = kFormer, .mode = kRewrite},
    {.name = "rewrite through a named staging file",
     .former = kFormer,
     .mode = kRewrite,
     .unnamedFiles = false},
    {.name = "rewrite in place, two names",
     .former = kFormer,
     .mode = kRewrite,
     .secondName = true,
     .inPlace = true},
    {.name = "rewrite in place, folder takes no new file",
     .former = kFormer,
     .mode = kRewrite,
     .secondName = true,
     .folderTakesNewFiles = false,
     .inPlace = true},
    {.name = "rewrite whose rename is refused goes in place",
     .former = kFormer,
     .mode = kRewrite,
     .renameRefused = true},
    {.name = "append", .former = kFormer, .mode = kAppend},
    {.name = "append, two names", .former = kFormer, .mode = kAppend, .secondName = true},
    {.name = "append, folder takes no new file",
     .former = kFormer,
     .mode = kAppend,
     .folderTakesNewFiles = false},
};

// The row of that name; a test that names no row fails at once.
const Case& CaseNamed(std::string_view name) {
  for (const Case& c : kCases) {
    if (c.name == name) return c;
  }
  throw std::invalid_argument("no case named " + std::string(name));
}

FakeDisk DiskFor(const Case& c) {
  FakeDisk disk;
  disk.unnamedFiles = c.unnamedFiles;
  disk.folderTakesNewFiles = c.folderTakesNewFiles;
  disk.renameRefused = c.renameRefused;
  disk.Make("d/in.txt", "input\r\n");
  if (c.former) {
    auto node = disk.Make(kResult, *c.former);
    if (c.secondName) disk.names["d/second.txt"] = node;
  }
  return disk;
}

std::map<std::string, std::string> FinalFiles(const Case& c, FakeDisk disk) {
  const std::string bytes =
      c.mode == ports::ResultMode::kAppend ? c.former.value_or("") + NewBytes() : NewBytes();
  std::map<std::string, std::string> files = disk.Snapshot();
  files[kResult] = bytes;
  if (c.secondName) files["d/second.txt"] = bytes;
  return files;
}

std::unique_ptr<ResultFileOps> OpsOn(FakeDisk& disk) {
  return std::make_unique<FakeResultFileOps>(disk);
}

enum class Ending { kCommitted, kFailed, kKilled };

struct RunResult {
  Ending ending = Ending::kCommitted;
  int code = 0;
  bool formerReadBack = true;  // ReadFormer gave the former bytes while overwriting in place
  bool inPlace = false;
};

RunResult RunOnce(FakeDisk& disk, const Case& c) {
  RunResult run;
  try {
    ResultFile result(kResult, c.mode, OpsOn(disk));
    run.inPlace = result.OverwritesInPlace();
    if (run.inPlace) {
      std::string former(c.former->size() + 8, '\0');
      former.resize(result.ReadFormer(0, former.data(), former.size()));
      run.formerReadBack = former == *c.former;
    }
    for (const std::string& write : kWrites) result.Write(write);
    result.Commit();
  } catch (const ports::IoError& error) {
    run.ending = Ending::kFailed;
    run.code = error.code();
  } catch (const Killed&) {
    run.ending = Ending::kKilled;
  }
  return run;
}

// The next run on the result, which here writes nothing and is not committed.
void NextRun(FakeDisk& disk) {
  try {
    ResultFile next(kResult, ports::ResultMode::kAppend, OpsOn(disk));
  } catch (const ports::IoError& error) {
    ADD_FAILURE() << "the next run failed: " << error.what();
  }
}

TEST(ResultFileTransaction, CleanRunWritesTheNewContentAndNothingElse) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    FakeDisk disk = DiskFor(c);
    const auto expected = FinalFiles(c, disk);
    const RunResult run = RunOnce(disk, c);
    EXPECT_EQ(run.ending, Ending::kCommitted);
    EXPECT_EQ(run.inPlace, c.inPlace);
    EXPECT_TRUE(run.formerReadBack);
    EXPECT_EQ(disk.Snapshot(), expected);
    EXPECT_TRUE(disk.opens.empty());
    EXPECT_TRUE(disk.HoldingSpaceBeyondTheirEnd().empty());
  }
}

TEST(ResultFileTransaction, DiskSpaceIsSetAsideAheadOfTheWriterUnlessItWritesInPlace) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    FakeDisk disk = DiskFor(c);
    ResultFile result(kResult, c.mode, OpsOn(disk));
    for (const std::string& write : kWrites) result.Write(write);
    bool setAside = false;
    for (const auto& entry : disk.opens) {
      setAside = setAside || entry.second.node->setAsideTo > entry.second.node->bytes.size();
    }
    EXPECT_EQ(setAside, !c.inPlace);
  }
}

TEST(ResultFileTransaction, EveryCallFailingAtEveryPositionLeavesTheFormerOrTheNewState) {
  for (const Case& c : kCases) {
    FakeDisk clean = DiskFor(c);
    const auto before = clean.Snapshot();
    const auto after = FinalFiles(c, clean);
    RunOnce(clean, c);
    for (const auto& [kind, count] : clean.calls) {
      for (int n = 1; n <= count; ++n) {
        SCOPED_TRACE(std::string(c.name) + ": call " + std::to_string(n) + " of " + kind);
        FakeDisk disk = DiskFor(c);
        disk.failKind = kind;
        disk.failAt = n;
        const RunResult run = RunOnce(disk, c);
        ASSERT_NE(run.ending, Ending::kKilled);
        // A file the run could not remove is removed by the next run on the result.
        if (kind == "Remove") NextRun(disk);
        if (run.ending == Ending::kFailed) {
          EXPECT_EQ(run.code, ports::kDiskFull);
          EXPECT_EQ(disk.Snapshot(), before);
        } else {
          EXPECT_EQ(disk.Snapshot(), after);
        }
        EXPECT_TRUE(run.formerReadBack);
        EXPECT_TRUE(disk.opens.empty());
        EXPECT_TRUE(disk.locks.empty());
        // Room on the disk is all a failed release costs.
        if (kind != "Release") {
          EXPECT_TRUE(disk.HoldingSpaceBeyondTheirEnd().empty());
        }
      }
    }
  }
}

TEST(ResultFileTransaction, AKillAtAnyCallIsUndoneOrCompleteForTheNextRun) {
  for (const Case& c : kCases) {
    // Without a rollback file beside it, a result changed in place is only kept by the process.
    if (c.former && !c.folderTakesNewFiles) continue;
    FakeDisk clean = DiskFor(c);
    const auto before = clean.Snapshot();
    const auto after = FinalFiles(c, clean);
    RunOnce(clean, c);
    for (int at = 1; at <= clean.totalCalls; ++at) {
      SCOPED_TRACE(std::string(c.name) + ": killed at call " + std::to_string(at));
      FakeDisk disk = DiskFor(c);
      disk.killAt = at;
      // A kill after the commit's point of no return ends a run that has committed.
      ASSERT_NE(RunOnce(disk, c).ending, Ending::kFailed);
      disk.Restart();
      NextRun(disk);
      const auto found = disk.Snapshot();
      EXPECT_TRUE(found == before || found == after)
          << "names: " << found.size()
          << ", result: " << (found.count(kResult) != 0 ? found.at(kResult) : "(none)");
      EXPECT_TRUE(disk.HoldingSpaceBeyondTheirEnd().empty());
    }
  }
}

// A disk of its own with the same files: the copy of a FakeDisk shares their nodes.
FakeDisk Apart(const FakeDisk& disk) {
  FakeDisk copy = disk;
  std::map<const FakeDisk::Node*, std::shared_ptr<FakeDisk::Node>> made;
  for (auto& [name, node] : copy.names) {
    std::shared_ptr<FakeDisk::Node>& own = made[node.get()];
    if (!own) own = std::make_shared<FakeDisk::Node>(*node);
    node = own;
  }
  return copy;
}

// Playing a journal back may itself fail (a full disk, an I/O error) or be killed; the run after
// it must still find the result as the first killed run's journal can put it back, and not take
// the half-played result for somebody's edit. After an append, also where another program
// appended its lines after the killed run's, which the playback moves down over them.
TEST(ResultFileTransaction, APlaybackThatFailsOrIsKilledIsPlayedBackByTheRunAfter) {
  const std::string theirs = "another program's line\r\n";
  for (const Case& c : kCases) {
    if (!c.former || !c.folderTakesNewFiles) continue;
    for (const bool appendedMeanwhile : {false, true}) {
      if (appendedMeanwhile && c.mode != ports::ResultMode::kAppend) continue;
      FakeDisk clean = DiskFor(c);
      auto before = clean.Snapshot();
      auto after = FinalFiles(c, clean);
      if (appendedMeanwhile) {
        for (auto* files : {&before, &after}) {
          for (auto& [name, bytes] : *files) {
            if (name != "d/in.txt") bytes += theirs;
          }
        }
      }
      RunOnce(clean, c);
      for (int at = 1; at <= clean.totalCalls; ++at) {
        FakeDisk killed = DiskFor(c);
        killed.killAt = at;
        RunOnce(killed, c);
        killed.Restart();
        if (appendedMeanwhile) {
          auto& node = *killed.names.at(kResult);
          node.bytes += theirs;
          node.modified = killed.clock++;
        }
        killed.calls.clear();
        killed.totalCalls = 0;
        // The playback's own calls, counted on a copy, and what it leaves.
        FakeDisk counted = Apart(killed);
        try {
          ResultFile next(kResult, ports::ResultMode::kAppend, OpsOn(counted));
        } catch (const ports::IoError&) {
        }
        counted.Restart();
        const auto played = counted.Snapshot();
        // Each call of the next run failing, then each killing it; then the run after that.
        std::vector<std::pair<std::string, int>> faults;
        for (const auto& [kind, count] : counted.calls) {
          for (int n = 1; n <= count; ++n) faults.emplace_back(kind, n);
        }
        for (int n = 1; n <= counted.totalCalls; ++n) faults.emplace_back("", n);
        for (const auto& [kind, n] : faults) {
          SCOPED_TRACE(std::string(c.name) + ": killed at call " + std::to_string(at) +
                       (appendedMeanwhile ? ", another program appended" : "") +
                       ", then the next run " +
                       (kind.empty() ? "killed at call " + std::to_string(n)
                                     : "failing at call " + std::to_string(n) + " of " + kind));
          FakeDisk disk = Apart(killed);
          if (kind.empty()) {
            disk.killAt = n;
          } else {
            disk.failKind = kind;
            disk.failAt = n;
          }
          try {
            ResultFile failing(kResult, ports::ResultMode::kAppend, OpsOn(disk));
          } catch (const ports::IoError&) {
          } catch (const Killed&) {
          }
          disk.Restart();
          disk.calls.clear();
          NextRun(disk);
          const auto found = disk.Snapshot();
          // Where the killed run was writing when another program appended, the next run may
          // not tell its bytes from the other's; what counts here is that a failed playback
          // changes nothing the run after it would not do.
          if (appendedMeanwhile) {
            EXPECT_EQ(found, played);
            // Never at the cost of the other program's lines.
            const std::string& result = found.at(kResult);
            EXPECT_TRUE(result.starts_with(kFormer) && result.ends_with(theirs)) << result;
            continue;
          }
          EXPECT_TRUE(found == before || found == after)
              << "names: " << found.size()
              << ", result: " << (found.count(kResult) != 0 ? found.at(kResult) : "(none)");
        }
      }
    }
  }
}

TEST(ResultFileTransaction, AKilledRunIsUndoneByTheNextRunOnAnotherNameOfTheFile) {
  const Case& inPlace = CaseNamed("rewrite in place, two names");
  FakeDisk clean = DiskFor(inPlace);
  const auto before = clean.Snapshot();
  RunOnce(clean, inPlace);
  for (int at = 1; at <= clean.totalCalls; ++at) {
    SCOPED_TRACE("killed at call " + std::to_string(at));
    FakeDisk disk = DiskFor(inPlace);
    disk.killAt = at;
    RunOnce(disk, inPlace);
    disk.Restart();
    try {
      ResultFile next("d/second.txt", ports::ResultMode::kAppend, OpsOn(disk));
    } catch (const ports::IoError& error) {
      ADD_FAILURE() << "the next run failed: " << error.what();
    }
    const auto found = disk.Snapshot();
    EXPECT_TRUE(found == before || found == FinalFiles(inPlace, DiskFor(inPlace)));
  }
}

// A file rewritten in place is read back through ReadFormer by the cut's other threads, which may
// still be reading when one of them fails to write: the former bytes must stay readable, whole,
// until the result goes away, and only then be put back.
TEST(ResultFileTransaction, AFailedWriteInPlaceLeavesTheFormerBytesReadableUntilTheEnd) {
  for (const char* name :
       {"rewrite in place, two names", "rewrite in place, folder takes no new file"}) {
    SCOPED_TRACE(name);
    const Case& c = CaseNamed(name);
    FakeDisk disk = DiskFor(c);
    const auto before = disk.Snapshot();
    disk.failKind = "Write";
    disk.failAt = -1;
    {
      ResultFile result(kResult, c.mode, OpsOn(disk));
      ASSERT_TRUE(result.OverwritesInPlace());
      result.Write(kWrites[0]);
      disk.failAt = disk.calls["Write"] + 1;
      EXPECT_THROW(result.Write(kWrites[1]), ports::IoError);
      std::string former(kFormer.size(), '\0');
      EXPECT_EQ(result.ReadFormer(0, former.data(), former.size()), kFormer.size());
      EXPECT_EQ(former, kFormer);
    }
    EXPECT_EQ(disk.Snapshot(), before);
  }
}

TEST(ResultFileTransaction, ASecondRunOnAHeldResultFailsAtOnceAndChangesNothing) {
  for (const Case& c : kCases) {
    // Two runs making one new result apart see each other only at the commit.
    if (!c.former && c.unnamedFiles) continue;
    SCOPED_TRACE(c.name);
    FakeDisk disk = DiskFor(c);
    const auto after = FinalFiles(c, disk);
    ResultFile first(kResult, c.mode, OpsOn(disk));
    first.Write(kWrites[0]);
    const auto during = disk.Snapshot();
    try {
      ResultFile second(kResult, ports::ResultMode::kRewrite, OpsOn(disk));
      ADD_FAILURE() << "the second run was let in";
    } catch (const ports::IoError& error) {
      EXPECT_EQ(error.code(), ports::kFileAccessDenied);
    }
    EXPECT_EQ(disk.Snapshot(), during);
    for (std::size_t i = 1; i < kWrites.size(); ++i) first.Write(kWrites[i]);
    first.Commit();
    EXPECT_EQ(disk.Snapshot(), after);
  }
}

TEST(ResultFileTransaction, NewResultsMadeApartMeetAtTheCommit) {
  FakeDisk disk = DiskFor(CaseNamed("new result, unnamed until the commit"));
  ResultFile first(kResult, ports::ResultMode::kRewrite, OpsOn(disk));
  ResultFile second(kResult, ports::ResultMode::kRewrite, OpsOn(disk));
  first.Write("first\r\n");
  second.Write("second\r\n");
  first.Commit();
  try {
    second.Commit();
    ADD_FAILURE() << "the second run replaced the first one's result";
  } catch (const ports::IoError& error) {
    EXPECT_EQ(error.code(), ports::kFileAccessDenied);
  }
  EXPECT_EQ(disk.names.at(kResult)->bytes, "first\r\n");
}

TEST(ResultFileTransaction, AFailedAppendLeavesWhatAnotherProgramAppendedAfterIt) {
  struct Row {
    const char* name;
    const char* theirs;  // appended by another program before the commit fails
    std::string expected;
  };
  const Row rows[] = {
      {"nobody else appended: cut back", "", kFormer},
      {"another appended: left as it is", "theirs\r\n", kFormer + NewBytes() + "theirs\r\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FakeDisk disk = DiskFor(CaseNamed("append"));
    // The first flush is the rollback file's, before the first byte; the second the commit's.
    disk.failKind = "Flush";
    disk.failAt = 2;
    try {
      ResultFile result(kResult, ports::ResultMode::kAppend, OpsOn(disk));
      for (const std::string& write : kWrites) result.Write(write);
      disk.names.at(kResult)->bytes += row.theirs;
      result.Commit();
      ADD_FAILURE() << "the commit did not fail";
    } catch (const ports::IoError& error) {
      EXPECT_EQ(error.code(), ports::kDiskFull);
    }
    EXPECT_EQ(disk.names.at(kResult)->bytes, row.expected);
    EXPECT_EQ(disk.names.size(), 2u);
  }
}

TEST(ResultFileTransaction, AResultReplacedDuringTheRunIsNotCommittedOver) {
  struct Row {
    const char* name;
    const Case& shape;
    ports::ResultMode mode;
  };
  const Row rows[] = {
      {"rewrite: the replaced target's access was copied, not the new one's",
       CaseNamed("rewrite replaced by rename"), ports::ResultMode::kRewrite},
      {"rewrite in place: the bytes would go to a file the name no longer leads to",
       CaseNamed("rewrite in place, two names"), ports::ResultMode::kRewrite},
      {"append: the lines would go with the file replaced", CaseNamed("rewrite replaced by rename"),
       ports::ResultMode::kAppend},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FakeDisk disk = DiskFor(row.shape);
    auto before = disk.Snapshot();
    try {
      ResultFile result(kResult, row.mode, OpsOn(disk));
      for (const std::string& write : kWrites) result.Write(write);
      disk.Make(kResult, "another program's\r\n");
      result.Commit();
      ADD_FAILURE() << "the commit went through";
    } catch (const ports::IoError& error) {
      EXPECT_EQ(error.code(), ports::kFileAccessDenied);
    }
    // The replaced file, under its other name, is as it was.
    before[kResult] = "another program's\r\n";
    EXPECT_EQ(disk.Snapshot(), before);
  }
}

// What a killed run leaves is played back only over the state it left: the next run finds the
// result as somebody has written it since, and keeps that. Each row kills a run after its second
// write, changes the files as a user or another program would, and runs the next run.
TEST(ResultFileTransaction, AStaleJournalNeverWinsOverWhatWasWrittenSince) {
  const Case& inPlace = CaseNamed("rewrite in place, two names");
  const Case& append = CaseNamed("append");
  struct Row {
    const char* name;
    const Case& shape;
    std::function<void(FakeDisk&)> meanwhile;
    std::string expected;                         // the result after the next run
    std::map<std::string, std::string> keptAlso;  // other names and their bytes besides the input
    bool birthTimes = true;  // else files are told apart by their number alone, as under wine
  };
  const std::string edit = "the user's edit\r\n";
  const Row rows[] = {
      {"in place, deleted and made anew by a run under the same inode number",
       inPlace,
       [&](FakeDisk& disk) {
         const unsigned long long id = disk.names.at(kResult)->id;
         disk.Delete(kResult);
         disk.Delete("d/second.txt");
         ResultFile anew(kResult, ports::ResultMode::kRewrite, OpsOn(disk));
         anew.Write(edit);
         anew.Commit();
         ASSERT_EQ(disk.names.at(kResult)->id, id);
       },
       edit,
       {}},
      {"in place, written anew by the user",
       inPlace,
       [&](FakeDisk& disk) {
         auto& node = *disk.names.at(kResult);
         node.bytes = edit;
         node.modified = disk.clock++;
       },
       edit,
       {{"d/second.txt", edit}, {"d/out.former.txt", kFormer}}},
      {"in place, another file's run holds the journal open and locked",
       inPlace,
       [&](FakeDisk& disk) {
         FakeResultFileOps other(disk);
         const std::optional<FoundFile> journal =
             other.OpenFound("d/", ".out.txt.votamberlit-rollback");
         ASSERT_TRUE(journal && journal->file != kNoFile);
         ASSERT_EQ(other.TryLock(journal->file), LockOutcome::kTaken);
       },
       kFormer,
       {{"d/second.txt", kFormer}}},
      {"append, another program appended after the kill",
       append,
       [&](FakeDisk& disk) {
         auto& node = *disk.names.at(kResult);
         node.bytes += "theirs\r\n";
         node.modified = disk.clock++;
       },
       kFormer + "theirs\r\n",
       {}},
      {"append, deleted and made anew, longer, where files have no birth time",
       append,
       [&](FakeDisk& disk) {
         disk.Delete(kResult);
         ResultFile anew(kResult, ports::ResultMode::kRewrite, OpsOn(disk));
         anew.Write(kFormer + kFormer + edit);
         anew.Commit();
       },
       kFormer + kFormer + edit,
       {},
       false},
      {"append, the user wrote it anew",
       append,
       [&](FakeDisk& disk) {
         auto& node = *disk.names.at(kResult);
         node.bytes = edit;
         node.modified = disk.clock++;
       },
       edit,
       {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FakeDisk disk = DiskFor(row.shape);
    if (!row.birthTimes) {
      disk.birthTimes = false;
      for (auto& entry : disk.names) entry.second->incarnation = 0;
    }
    try {
      ResultFile result(kResult, row.shape.mode, OpsOn(disk));
      result.Write(kWrites[0]);
      result.Write(kWrites[1]);
      disk.killed = true;
    } catch (const Killed&) {
    }
    disk.Restart();
    row.meanwhile(disk);
    std::vector<std::string> kept;
    try {
      kept = ResultFile::RecoverKilledRun(kResult, OpsOn(disk));
      ResultFile next(kResult, ports::ResultMode::kAppend, OpsOn(disk));
      next.Commit();
    } catch (const ports::IoError& error) {
      ADD_FAILURE() << "the next run failed: " << error.what();
    }
    std::map<std::string, std::string> expected = row.keptAlso;
    expected[kResult] = row.expected;
    expected["d/in.txt"] = "input\r\n";
    EXPECT_EQ(disk.Snapshot(), expected);
    EXPECT_EQ(kept.size(), row.keptAlso.count("d/out.former.txt"));
  }
}

// Names a run may use, every one of them taken by somebody else: the run neither stops nor
// writes over anything. A rewrite goes in place when no staging name is free; former bytes that
// have nowhere to be kept stay in their journal.
TEST(ResultFileTransaction, EveryNameARunMayUseTakenStopsNoRun) {
  const std::string edit = "the user's edit\r\n";
  {
    SCOPED_TRACE("a rewrite with every staging name taken");
    FakeDisk disk = DiskFor(CaseNamed("rewrite replaced by rename"));
    for (const char* name : {"d/.out.txt.votamberlit-new", "d/.out.txt.votamberlit-new1",
                             "d/.out.txt.votamberlit-new2", "d/.out.txt.votamberlit-new3"}) {
      disk.Make(name, "theirs")->anotherUsers = true;
    }
    auto expected = disk.Snapshot();
    try {
      ResultFile result(kResult, ports::ResultMode::kRewrite, OpsOn(disk));
      for (const std::string& write : kWrites) result.Write(write);
      result.Commit();
    } catch (const ports::IoError& error) {
      ADD_FAILURE() << "the run failed: " << error.what();
    }
    expected[kResult] = NewBytes();
    EXPECT_EQ(disk.Snapshot(), expected);
  }
  {
    SCOPED_TRACE("former bytes to keep with every name for them taken");
    FakeDisk disk = DiskFor(CaseNamed("rewrite in place, two names"));
    try {
      ResultFile result(kResult, ports::ResultMode::kRewrite, OpsOn(disk));
      result.Write(kWrites[0]);
      disk.killed = true;
    } catch (const Killed&) {
    }
    disk.Restart();
    disk.names.at(kResult)->bytes = edit;
    disk.names.at(kResult)->modified = disk.clock++;
    disk.Make("d/out.former.txt", "theirs")->anotherUsers = true;
    for (int n = 2; n <= 20; ++n) {
      disk.Make("d/out.former-" + std::to_string(n) + ".txt", "theirs")->anotherUsers = true;
    }
    const auto expected = disk.Snapshot();
    try {
      ResultFile::RecoverKilledRun(kResult, OpsOn(disk));
      ResultFile next(kResult, ports::ResultMode::kAppend, OpsOn(disk));
      next.Commit();
    } catch (const ports::IoError& error) {
      ADD_FAILURE() << "the next run failed: " << error.what();
    }
    EXPECT_EQ(disk.Snapshot(), expected);
  }
}

}  // namespace
}  // namespace platform
