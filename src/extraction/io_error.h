// The engine's name for the shared error type of input and output failures and its codes, which
// live below the engine so that the platform layer raises the same type.
#pragma once

#include "ports/io_error.h"

namespace extraction {

using ports::IoError;
using ports::IoErrorMessage;
using ports::kDiskFull;
using ports::kFileAccessDenied;
using ports::kFileNotFound;
using ports::kInvalidFilename;
using ports::kInvalidNumericInput;
using ports::kReadBeyondEndOfFile;
using ports::kTooManyOpenFiles;

}  // namespace extraction
