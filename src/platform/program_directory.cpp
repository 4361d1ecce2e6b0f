/*
 * Cuts the running executable's path after its last slash: "/opt/a/run" gives "/opt/a/".
 */
#include "platform/program_directory.h"

#include <filesystem>

namespace platform {

std::string ProgramDirectory() {
  std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
  return exe.substr(0, exe.rfind('/') + 1);
}

}  // namespace platform
