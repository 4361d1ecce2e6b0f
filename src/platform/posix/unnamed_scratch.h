// The one way a file with no name is made in the system's folder for temporary files ($TMPDIR
// where it is an absolute path, else /tmp): for the scratch file, and for the result
// transaction's copy of a result's former bytes.
#pragma once

namespace platform {

// Readable and writable, gone as soon as it is closed, so that it can never be left over. -1 with
// errno set where it cannot be made; what the caller reports then is its own choice.
int OpenUnnamedScratch();

}  // namespace platform
