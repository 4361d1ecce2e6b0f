#include "platform/errno_codes.h"

#include <cerrno>
#include <string>
#include <system_error>

namespace platform {

namespace {

using namespace ports;

int CodeForErrno(int errorNumber, PathUse use) {
  switch (errorNumber) {
    case ENOENT:
      return use == PathUse::kCreating ? kInvalidFilename : kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kInvalidFilename;
    case EMFILE:
    case ENFILE:
      return kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
    // The name is there but cannot be opened now: a pipe with no reader, a socket, a device
    // without its hardware.
    case ENXIO:
      return kFileAccessDenied;
    case ENOSPC:
    case EFBIG:
    case EDQUOT:
      return kDiskFull;
    default:
      return 0;
  }
}

}  // namespace

ports::IoError IoErrorFromErrno(int errorNumber, PathUse use) {
  const int code = CodeForErrno(errorNumber, use);
  ports::IoError error =
      code != 0 ? ports::IoError(code)
                : ports::IoError(errorNumber, "I/O error " + std::to_string(errorNumber));
  // strerror's words, taken in a way that is safe on any thread.
  error.SaidBySystem(std::generic_category().message(errorNumber));
  return error;
}

}  // namespace platform
