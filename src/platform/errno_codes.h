// The one table from the system's error numbers to the codes the error report knows. Linux's
// numbers collide with those codes (EIO is 5, ENETUNREACH 101), so no raw error number ever reaches
// the message table: an unmapped one is reported as "I/O error N" with its own number.
#pragma once

#include "ports/io_error.h"

namespace platform {

// Whether the failing call was creating the file: then a missing name can only mean a missing
// folder on the way to it, which the report calls an invalid file name.
enum class PathUse { kExisting, kCreating };

ports::IoError IoErrorFromErrno(int errorNumber, PathUse use = PathUse::kExisting);

}  // namespace platform
