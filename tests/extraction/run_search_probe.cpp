// Runs one search and prints how it ended, so that a test can run it under a tracer that makes
// chosen system calls fail, which cannot be arranged from inside the test process itself.
//
//   run_search_probe INPUT RESULT rewrite|append
//
// Prints "started" before the run (so a caller can tell a probe that never ran from one that did),
// then "threw", the error's code and message, or "returned"; and last the status text left. The
// exit status says the same (0 returned, 1 threw), for a tracer that makes the printing fail too.
#include <iostream>
#include <string>
#include <string_view>

#include "extraction/search_run.h"
#include "ports/io_error.h"
#include "support/test_ports.h"

namespace {

class LastTextStatusLine : public ports::StatusLine {
 public:
  void SetText(std::string_view text) override { text_.assign(text); }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: run_search_probe INPUT RESULT rewrite|append\n";
    return 2;
  }
  extraction::SearchSettings settings;
  settings.inputPath = argv[1];
  settings.resultPath = argv[2];
  settings.rewrite = std::string_view(argv[3]) == "rewrite";
  LastTextStatusLine status;
  support::RecordingShell shell;
  std::cout << "started" << std::endl;
  int exitStatus = 0;
  try {
    extraction::RunSearch(settings, extraction::StatusMessages{}, status, shell);
    std::cout << "returned\n";
  } catch (const ports::IoError& error) {
    std::cout << "threw\n" << error.code() << '\n' << error.what() << '\n';
    exitStatus = 1;
  }
  std::cout << status.text() << std::endl;
  return exitStatus;
}
