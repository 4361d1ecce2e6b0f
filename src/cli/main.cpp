// votamberlit-cut: the window's search as a command-line filter.
#include <chrono>

#include "cli/cut_run.h"
#include "platform/command_line.h"

int main(int argc, char** argv) {
  const auto start = std::chrono::steady_clock::now();
  return cli::RunCommand(platform::CommandLineArguments(argc, argv), start);
}
