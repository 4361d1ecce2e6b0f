// Names as a failure's line shows them: one line each, read back by a shell as the name itself.
#include "cli/failure_report.h"

#include <gtest/gtest.h>

#include <string>

namespace cli {
namespace {

// A name without control characters comes back unchanged, even with spaces or quotes. One control
// character makes the whole name quoted: ordinary runs go in '...', neighbouring control
// characters share one $'...', and an empty run adds nothing, so "name\n" ends right after $'\n'.
// Only then is a quote inside the name written as '\''.
TEST(ShownNameTest, QuotesOnlyNamesWithControlCharacters) {
  struct Case {
    const char* name;
    std::string path;
    const char* shown;
  };
  const Case cases[] = {
      {"plain", "in.txt", "in.txt"},
      {"spaces and quotes stay as they are", "my 'list'.txt", "my 'list'.txt"},
      {"a line end", "a\nb", "'a'$'\\n''b'"},
      {"a line end at the end", "name\n", "'name'$'\\n'"},
      {"control characters together, a quote beside them", "it's\t\r\x01",
       "'it'\\''s'$'\\t\\r\\001'"},
      {"DEL", "x\x7f", "'x'$'\\177'"},
      {"bytes past ASCII are not control characters", "caf\xc3\xa9", "caf\xc3\xa9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ShownName(c.path), c.shown);
  }
}

TEST(FailureTextTest, TheSystemsWordsWhereItHasThem) {
  ports::IoError said(ports::kFileNotFound);
  said.SaidBySystem("No such file or directory");
  EXPECT_EQ(FailureText(said), "No such file or directory");
  // With only a code and no system words set, the text comes from the code.
  EXPECT_EQ(FailureText(ports::IoError(ports::kReadBeyondEndOfFile)), "Read beyond end of file");
}

}  // namespace
}  // namespace cli
