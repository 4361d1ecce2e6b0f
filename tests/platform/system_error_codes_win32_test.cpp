// The table from Windows' error numbers to the report's codes, row by row: the numbers the report
// takes from Windows pass as they are, both full-disk numbers are a full disk, and any other keeps
// its own number in "I/O error N", even where N equals one of the report's codes.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/win32/system_error_codes.h"

namespace {

TEST(SystemErrorCodes, EachNumberGivesTheReportsCodeAndText) {
  struct Case {
    const char* name;
    unsigned long errorNumber;
    int code;
    const char* message;
  };
  const Case cases[] = {
      {"file not found", ERROR_FILE_NOT_FOUND, ports::kFileNotFound, "File not found"},
      {"path not found", ERROR_PATH_NOT_FOUND, ports::kInvalidFilename, "Invalid filename"},
      {"too many open files", ERROR_TOO_MANY_OPEN_FILES, ports::kTooManyOpenFiles,
       "Too many open files"},
      {"access denied", ERROR_ACCESS_DENIED, ports::kFileAccessDenied, "File access denied"},
      {"disk full", ERROR_DISK_FULL, ports::kDiskFull, "Disk full"},
      {"handle disk full", ERROR_HANDLE_DISK_FULL, ports::kDiskFull, "Disk full"},
      {"sharing violation", ERROR_SHARING_VIOLATION, 32, "I/O error 32"},
      {"lock violation", ERROR_LOCK_VIOLATION, 33, "I/O error 33"},
      // 100 and 106 are the report's codes, but Windows means other things by them.
      {"too many semaphores is 100, not a short read", ERROR_TOO_MANY_SEMAPHORES, 100,
       "I/O error 100"},
      {"106 is not invalid numeric input", 106, 106, "I/O error 106"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ports::IoError error = platform::IoErrorFromSystemError(c.errorNumber);
    EXPECT_EQ(error.code(), c.code);
    EXPECT_EQ(std::string(error.what()), c.message);
  }
}

}  // namespace
