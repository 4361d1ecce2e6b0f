#include <windows.h>

#include "platform/command_line.h"
#include "platform/desktop_shell.h"
#include "platform/program_directory.h"
#include "window_win32/Unit1.h"
#include "window_win32/application.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  form::Application application;
  form::Application::SetTitle(kApplicationTitle);
  platform::DesktopShell shell;
  TForm1& form = application.CreateForm<TForm1>(platform::ProgramDirectory(), shell);
  shell.SetOwner(reinterpret_cast<std::uintptr_t>(form.Handle()));
  // The file Explorer's "Open with" names, or a shortcut's argument.
  const std::vector<platform::Argument> arguments = platform::CommandLineArguments(0, nullptr);
  if (!arguments.empty()) form.OpenFile(arguments.front().path);
  return application.Run();
}
