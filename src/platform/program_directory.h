// The program directory: where the program file itself lies, found from the running executable and
// never from the current directory. "language.ini", "result.txt" and "Kolvane.exe" are looked for
// there.
#pragma once

#include <string>

namespace platform {

// The directory part of the program file's full path, ending in its separator (UTF-8 on Windows,
// as every path the platform takes there). Empty in the rare
// case that the program file cannot be found at all; this never throws.
std::string ProgramDirectory();

}  // namespace platform
