// The table from errno to the report's codes, row by row: a number the table maps gives the
// report's code and text, and one it does not map keeps its own number in "I/O error N", above
// all where that number equals one of the report's codes.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "platform/errno_codes.h"

namespace {

using platform::PathUse;

TEST(ErrnoCodes, EachNumberGivesTheReportsCodeAndText) {
  struct Case {
    const char* name;
    int errorNumber;
    PathUse use;
    int code;
    std::string message;
  };
  const Case cases[] = {
      {"ENOENT opening", ENOENT, PathUse::kExisting, ports::kFileNotFound, "File not found"},
      {"ENOENT creating: a folder on the way is missing", ENOENT, PathUse::kCreating,
       ports::kInvalidFilename, "Invalid filename"},
      {"ENOTDIR", ENOTDIR, PathUse::kExisting, ports::kInvalidFilename, "Invalid filename"},
      {"ENAMETOOLONG", ENAMETOOLONG, PathUse::kCreating, ports::kInvalidFilename,
       "Invalid filename"},
      {"ELOOP", ELOOP, PathUse::kExisting, ports::kInvalidFilename, "Invalid filename"},
      {"EMFILE", EMFILE, PathUse::kExisting, ports::kTooManyOpenFiles, "Too many open files"},
      {"ENFILE", ENFILE, PathUse::kCreating, ports::kTooManyOpenFiles, "Too many open files"},
      {"EACCES", EACCES, PathUse::kExisting, ports::kFileAccessDenied, "File access denied"},
      {"EPERM", EPERM, PathUse::kCreating, ports::kFileAccessDenied, "File access denied"},
      {"EROFS", EROFS, PathUse::kCreating, ports::kFileAccessDenied, "File access denied"},
      {"EISDIR", EISDIR, PathUse::kExisting, ports::kFileAccessDenied, "File access denied"},
      {"ETXTBSY", ETXTBSY, PathUse::kExisting, ports::kFileAccessDenied, "File access denied"},
      {"ENXIO: a pipe with no reader", ENXIO, PathUse::kExisting, ports::kFileAccessDenied,
       "File access denied"},
      {"ENOSPC", ENOSPC, PathUse::kExisting, ports::kDiskFull, "Disk full"},
      {"EFBIG", EFBIG, PathUse::kExisting, ports::kDiskFull, "Disk full"},
      {"EDQUOT", EDQUOT, PathUse::kExisting, ports::kDiskFull, "Disk full"},
      // Numbers the report must not read as its own codes.
      {"EIO is 5, not access denied", EIO, PathUse::kExisting, EIO,
       "I/O error " + std::to_string(EIO)},
      {"ENETUNREACH is 101, not a full disk", ENETUNREACH, PathUse::kExisting, ENETUNREACH,
       "I/O error " + std::to_string(ENETUNREACH)},
      {"ESRCH is 3, not an invalid name", ESRCH, PathUse::kCreating, ESRCH,
       "I/O error " + std::to_string(ESRCH)},
      {"EINTR is 4, not too many open files", EINTR, PathUse::kExisting, EINTR,
       "I/O error " + std::to_string(EINTR)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ports::IoError error = platform::IoErrorFromErrno(c.errorNumber, c.use);
    EXPECT_EQ(error.code(), c.code);
    EXPECT_EQ(std::string(error.what()), c.message);
  }
}

}  // namespace
