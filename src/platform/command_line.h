// The program's command-line arguments, each in the two forms the tool needs: as a path for the
// file calls (UTF-8) and as the bytes a text field of the window holds (the system's code page),
// for a template matched byte for byte against a file's lines. On POSIX both are the bytes given.
#pragma once

#include <string>
#include <vector>

namespace platform {

struct Argument {
  std::string path;
  std::string text;
};

// Without the program's own name.
std::vector<Argument> CommandLineArguments(int argc, char** argv);

// The quote the system's shell takes an argument in as it stands, for examples a user types:
// ' in a POSIX shell; " in cmd.exe, which knows no other.
char ShellQuote();

}  // namespace platform

namespace platform {

// A path from the command line as the result file's transaction is handed it: on Windows made
// whole, as the window's paths always are (the call that puts the new file in place refuses a bare
// relative name under wine); elsewhere as it stands. Messages still show the path as given.
std::string ResultPathFromArgument(const std::string& path);

}  // namespace platform
