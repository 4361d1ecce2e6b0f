#include "platform/desktop_shell.h"
#include "platform/program_directory.h"
#include "window/Unit1.h"
#include "window/application.h"

int main(int argc, char** argv) {
  form::Application application(argc, argv);
  form::Application::SetTitle(QString::fromUtf8(kApplicationTitle));
  platform::DesktopShell shell;
  application.CreateForm<TForm1>(platform::ProgramDirectory(), shell);
  return application.Run();
}
