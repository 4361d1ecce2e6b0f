// The failures Windows itself gives a run, provoked for real: a folder or a missing folder as the
// result, the read-only attribute, and a file that another handle holds without sharing. Each row
// asserts the code and message, the status text of the step that failed, and that the folder holds
// exactly what it held before: nothing changed, nothing left behind.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "extraction/search_run.h"
#include "ports/io_error.h"
#include "support/files.h"
#include "support/result_open_failures.h"
#include "support/run_outcome.h"
#include "support/temp_folder.h"

namespace extraction {
namespace {

using support::ReadFile;
using support::Snapshot;
using support::WriteFile;

namespace fs = std::filesystem;

constexpr const char* kInput = "alpha\nbeta\ngamma\n";
constexpr const char* kFinished = "Search is finished";

using support::Failure;
using support::Outcome;
using support::RunCatching;

// A handle that holds a file open while a row runs, closed when the row ends.
class HeldFile {
 public:
  HeldFile(const fs::path& path, DWORD access, DWORD share)
      : handle_(::CreateFileA(path.string().c_str(), access, share, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  ~HeldFile() {
    if (held()) ::CloseHandle(handle_);
  }
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;
  bool held() const { return handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
};

void SetReadOnly(const fs::path& path, bool readOnly) {
  ::SetFileAttributesA(path.string().c_str(),
                       readOnly ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL);
}

class SearchRunFailureTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = support::MakeTempFolder("search-run-failure"); }
  void TearDown() override {
    // Windows deletes no read-only file.
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir_)) {
      SetReadOnly(entry.path(), false);
    }
    fs::remove_all(dir_);
  }

  fs::path NewFolder() {
    fs::path folder = dir_ / ("row" + std::to_string(rows_++));
    fs::create_directory(folder);
    WriteFile(folder / "in.txt", kInput);
    return folder;
  }

  fs::path dir_;
  int rows_ = 0;
};

enum class Target { kOtherFile, kInputItself };

TEST_F(SearchRunFailureTest, ResultThatCannotBeOpenedOrWritten) {
  using Case = support::ResultOpenFailure;
  std::vector<Case> cases = support::SharedResultOpenFailures();
  const auto readOnlyResult = [](const fs::path& folder) {
    WriteFile(folder / "out.txt", "kept\r\n");
    SetReadOnly(folder / "out.txt", true);
    return (folder / "out.txt").string();
  };
  cases.insert(cases.end(), {
                                {"read-only result, appending", readOnlyResult, false,
                                 ports::kFileAccessDenied, "File access denied"},
                                {"read-only result, rewriting", readOnlyResult, true,
                                 ports::kFileAccessDenied, "File access denied"},
                                {"read-only input rewritten by its own cut",
                                 [](const fs::path& folder) {
                                   SetReadOnly(folder / "in.txt", true);
                                   return (folder / "in.txt").string();
                                 },
                                 true, ports::kFileAccessDenied, "File access denied"},
                            });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = NewFolder();
    const std::string result = c.prepare(folder);
    const std::map<std::string, std::string> before = Snapshot(folder);
    SearchSettings settings;
    settings.inputPath = (folder / "in.txt").string();
    settings.resultPath = result;
    settings.rewrite = c.rewrite;
    settings.showResult = true;
    EXPECT_EQ(RunCatching(settings), Failure(c.code, c.message, kFinished));
    EXPECT_EQ(Snapshot(folder), before);
  }
}

TEST_F(SearchRunFailureTest, FileHeldOpenWithoutSharing) {
  struct Case {
    const char* name;
    const char* held;  // the file another handle holds
    Target result;
    bool rewrite;
    const char* status;
    int code;
    const char* message;
  };
  // A result held by another is refused as any run holds it from another: access denied. Windows'
  // sharing violation on the input has no message of its own: it is reported by its number.
  const Case cases[] = {
      {"result held, appending", "out.txt", Target::kOtherFile, false, kFinished, 5,
       "File access denied"},
      {"result held, rewriting", "out.txt", Target::kOtherFile, true, kFinished, 5,
       "File access denied"},
      {"input held", "in.txt", Target::kOtherFile, true, "", ERROR_SHARING_VIOLATION,
       "I/O error 32"},
      {"input held, rewritten by its own cut", "in.txt", Target::kInputItself, true, "",
       ERROR_SHARING_VIOLATION, "I/O error 32"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = NewFolder();
    WriteFile(folder / "out.txt", "kept\r\n");
    const std::map<std::string, std::string> before = Snapshot(folder);
    SearchSettings settings;
    settings.inputPath = (folder / "in.txt").string();
    settings.resultPath =
        (folder / (c.result == Target::kInputItself ? "in.txt" : "out.txt")).string();
    settings.rewrite = c.rewrite;
    settings.showResult = true;
    {
      const HeldFile held(folder / c.held, GENERIC_READ | GENERIC_WRITE, 0);
      ASSERT_TRUE(held.held());
      EXPECT_EQ(RunCatching(settings), Failure(c.code, c.message, c.status));
    }
    EXPECT_EQ(Snapshot(folder), before);
  }
}

TEST_F(SearchRunFailureTest, ResultHeldBySomeoneWhoSharesItIsStillWritten) {
  // A viewer that reads it, or a logger that writes it too, and lets others read and write, as
  // such programs do, stands in the way no more than on Linux: an append goes after what is
  // there, a rewrite leaves the lines of the run, in place where the file may not be replaced.
  struct Case {
    const char* name;
    DWORD access;
    DWORD share;
  };
  const Case cases[] = {
      {"read, sharing reads and writes", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE},
      {"read and write, sharing reads and writes", GENERIC_READ | GENERIC_WRITE,
       FILE_SHARE_READ | FILE_SHARE_WRITE},
      {"read and write, sharing everything", GENERIC_READ | GENERIC_WRITE,
       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE},
      {"write, sharing reads and writes", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE},
  };
  for (const Case& c : cases) {
    for (const bool rewrite : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (rewrite ? ", rewriting" : ", appending"));
      const fs::path folder = NewFolder();
      WriteFile(folder / "out.txt", "kept\r\n");
      SearchSettings settings;
      settings.inputPath = (folder / "in.txt").string();
      settings.resultPath = (folder / "out.txt").string();
      settings.rewrite = rewrite;
      {
        const HeldFile holder(folder / "out.txt", c.access, c.share);
        ASSERT_TRUE(holder.held());
        EXPECT_EQ(RunCatching(settings), (Outcome{false, 0, "", kFinished, 0}));
      }
      EXPECT_EQ(ReadFile(folder / "out.txt"),
                std::string(rewrite ? "" : "kept\r\n") + "alpha\r\nbeta\r\ngamma\r\n");
      EXPECT_EQ(Snapshot(folder).size(), 2u);
    }
  }
}

// A rewrite puts a new file in the target's place only where that changes nothing but the
// content; a file with a second name is rewritten in place, so that both names show the new
// lines, and a replaced file keeps its attributes.
TEST_F(SearchRunFailureTest, RewriteKeepsNamesAndAttributes) {
  struct Case {
    const char* name;
    bool secondName;
    DWORD attributes;  // given to the result before the run
  };
  const Case cases[] = {
      {"a file with a second name", true, FILE_ATTRIBUTE_NORMAL},
      {"a hidden file", false, FILE_ATTRIBUTE_HIDDEN},
      {"a file marked for archiving", false, FILE_ATTRIBUTE_ARCHIVE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = NewFolder();
    const fs::path result = folder / "out.txt";
    WriteFile(result, "kept\r\n");
    if (c.secondName) {
      ASSERT_TRUE(::CreateHardLinkA((folder / "second.txt").string().c_str(),
                                    result.string().c_str(), nullptr));
    }
    ::SetFileAttributesA(result.string().c_str(), c.attributes);
    const DWORD before = ::GetFileAttributesA(result.string().c_str());
    SearchSettings settings;
    settings.inputPath = (folder / "in.txt").string();
    settings.resultPath = result.string();
    settings.rewrite = true;
    EXPECT_EQ(RunCatching(settings), (Outcome{false, 0, "", kFinished, 0}));
    EXPECT_EQ(ReadFile(result), "alpha\r\nbeta\r\ngamma\r\n");
    if (c.secondName) {
      EXPECT_EQ(ReadFile(folder / "second.txt"), "alpha\r\nbeta\r\ngamma\r\n");
    }
    EXPECT_EQ(::GetFileAttributesA(result.string().c_str()), before);
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    std::vector<std::string> expected = {"in.txt", "out.txt"};
    if (c.secondName) expected.push_back("second.txt");
    EXPECT_EQ(names, expected);
  }
}

}  // namespace
}  // namespace extraction
