#include <windows.h>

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
  return application.Run();
}
