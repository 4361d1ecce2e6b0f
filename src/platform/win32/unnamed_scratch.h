// The one way a file that vanishes on closing is made in the system's folder for temporary files:
// for the scratch file, and for the result transaction's copy of a result's former bytes.
#pragma once

#include <windows.h>

namespace platform {

// Readable and writable, open to no one else, deleted by the system when its last handle closes,
// however the program ends. Every failure is an IoError, after leaving no file behind.
HANDLE OpenUnnamedScratch();

}  // namespace platform
