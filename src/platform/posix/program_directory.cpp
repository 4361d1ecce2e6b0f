#include "platform/program_directory.h"

#include <sys/auxv.h>

#include <filesystem>
#include <system_error>

namespace platform {

namespace {

std::string DirectoryOf(const std::string& path) { return path.substr(0, path.rfind('/') + 1); }

}  // namespace

std::string ProgramDirectory() {
  std::error_code error;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error && exe.is_absolute()) return DirectoryOf(exe.string());
  // Without /proc (some chroots and containers) the name the program was started by is the best
  // left; a relative one only resolves while the starting directory is still the current one.
  const auto* startedAs = reinterpret_cast<const char*>(::getauxval(AT_EXECFN));
  if (startedAs == nullptr) return {};
  const std::filesystem::path resolved = std::filesystem::canonical(startedAs, error);
  if (error) return {};
  return DirectoryOf(resolved.string());
}

}  // namespace platform
