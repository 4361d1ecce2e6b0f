// The one table from Windows' error numbers (GetLastError) to the codes the error report knows.
// Windows' own numbers are where those codes come from, so 2 to 5 pass as they are; a full disk
// is 101, and every other number is reported as "I/O error N", even where N equals a known code.
#pragma once

#include "ports/io_error.h"

namespace platform {

ports::IoError IoErrorFromSystemError(unsigned long errorNumber);

// The error of the system call that has just failed on this thread.
ports::IoError LastSystemError();

}  // namespace platform
