#include "platform/command_line.h"

namespace platform {

std::vector<Argument> CommandLineArguments(int argc, char** argv) {
  std::vector<Argument> arguments;
  // With argc 0 or 1 the list stays empty.
  for (int i = 1; i < argc; ++i) arguments.push_back({argv[i], argv[i]});
  return arguments;
}

char ShellQuote() { return '\''; }

}  // namespace platform

namespace platform {

std::string ResultPathFromArgument(const std::string& path) { return path; }

}  // namespace platform
