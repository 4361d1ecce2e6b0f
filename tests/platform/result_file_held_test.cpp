// A result held by one run, met by a second one in the same process (two windows of one program):
// on every system the second fails at once with access denied and changes nothing, and the first
// then commits as if alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/result_file.h"
#include "ports/io_error.h"
#include "support/files.h"
#include "support/temp_folder.h"

namespace platform {
namespace {

using support::ReadFile;

namespace fs = std::filesystem;

TEST(ResultFileHeld, ASecondRunOnAHeldResultFailsAtOnce) {
  struct Case {
    const char* name;
    ports::ResultMode first;
    bool secondName;  // rewritten in place
    ports::ResultMode second;
    const char* expected;
  };
  const Case cases[] = {
      {"rewrite held, rewrite tries", ports::ResultMode::kRewrite, false,
       ports::ResultMode::kRewrite, "new\r\n"},
      {"rewrite held, append tries", ports::ResultMode::kRewrite, false, ports::ResultMode::kAppend,
       "new\r\n"},
      {"rewrite in place held, rewrite tries", ports::ResultMode::kRewrite, true,
       ports::ResultMode::kRewrite, "new\r\n"},
      {"append held, rewrite tries", ports::ResultMode::kAppend, false, ports::ResultMode::kRewrite,
       "old\r\nnew\r\n"},
      {"append held, append tries", ports::ResultMode::kAppend, false, ports::ResultMode::kAppend,
       "old\r\nnew\r\n"},
  };
  const fs::path folder = support::MakeTempFolder("result-file-held");
  int row = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path result = folder / ("out" + std::to_string(row++) + ".txt");
    {
      std::ofstream out(result, std::ios::binary);
      out << "old\r\n";
    }
    if (c.secondName) fs::create_hard_link(result, result.string() + ".second");
    ResultFile first(result.string(), c.first);
    first.Write("new\r\n");
    try {
      ResultFile second(result.string(), c.second);
      second.Write("second\r\n");
      second.Commit();
      ADD_FAILURE() << "the second run was let in";
    } catch (const ports::IoError& error) {
      EXPECT_EQ(error.code(), ports::kFileAccessDenied);
    }
    first.Commit();
    EXPECT_EQ(ReadFile(result), c.expected);
  }
  std::error_code ignored;
  fs::remove_all(folder, ignored);
}

}  // namespace
}  // namespace platform
