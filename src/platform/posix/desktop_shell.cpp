#include "platform/desktop_shell.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <thread>
#include <vector>

extern char** environ;

namespace platform {

namespace {

// Starts argv[0] (looked up on PATH when it holds no slash) and has a thread reap it, so the caller
// never blocks and no zombie outlives the child. Failures to start are ignored, as the shell's
// answer is.
void SpawnDetached(std::vector<std::string> arguments) {
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  // The program ignores the signals of failed writes for its own sake; a child starts with them as
  // any program expects, or a pipeline in it would never hear that its reader has gone.
  posix_spawnattr_t attributes;
  ::posix_spawnattr_init(&attributes);
  sigset_t defaults;
  ::sigemptyset(&defaults);
  ::sigaddset(&defaults, SIGPIPE);
  ::sigaddset(&defaults, SIGXFSZ);
  ::posix_spawnattr_setsigdefault(&attributes, &defaults);
  ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  pid_t child = 0;
  const int spawned = ::posix_spawnp(&child, argv[0], nullptr, &attributes, argv.data(), environ);
  ::posix_spawnattr_destroy(&attributes);
  if (spawned != 0) return;
  std::thread([child] {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

}  // namespace

void DesktopShell::Open(const std::string& path) {
  // The opener takes anything with a scheme for an address; an absolute path has none, and
  // starting with '/' it is read as no option either ("--" is not understood by xdg-open).
  std::error_code error;
  std::string absolute = std::filesystem::absolute(path, error).string();
  if (error || absolute.empty()) return;
  SpawnDetached({"xdg-open", absolute});
}

void DesktopShell::StartProgram(const std::string& path) {
  if (IsExecutableFile(path)) {
    platform::StartProgram(path);
  } else {
    Open(path);
  }
}

bool IsExecutableFile(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         ::access(path.c_str(), X_OK) == 0;
}

void StartProgram(const std::string& path) {
  // A path with a slash is never searched on PATH.
  SpawnDetached({path.find('/') == std::string::npos ? "./" + path : path});
}

}  // namespace platform
