#include "platform/command_line.h"
#include "platform/desktop_shell.h"
#include "platform/program_directory.h"
#include "window/Unit1.h"
#include "window/application.h"

int main(int argc, char** argv) {
  form::Application application(argc, argv);
  form::Application::SetTitle(QString::fromUtf8(kApplicationTitle));
  platform::DesktopShell shell;
  TForm1& form = application.CreateForm<TForm1>(platform::ProgramDirectory(), shell);
  // What is left once Qt has taken its own options: the file the desktop's "Open with" names.
  const std::vector<platform::Argument> arguments = platform::CommandLineArguments(argc, argv);
  if (!arguments.empty()) form.OpenFile(arguments.front().path);
  return application.Run();
}
