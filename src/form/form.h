// The main window's behaviour, written once for every front end: one handler per user action,
// named as the window's events are, over the small view interface of form_view.h. FormCreate loads
// the interface texts and fills both path fields with the program directory's "result.txt";
// Search runs the extraction on the fields' current values as a live run (live_run.h), one run at
// a time, and a close during it waits for its end; the numbering switch enables its choices; the
// picture starts the sibling tool beside the program.
#pragma once

#include <string>

#include "extraction/search_run.h"
#include "form/form_view.h"
#include "form/live_run.h"
#include "form/load_interface_texts.h"
#include "ports/clock.h"
#include "ports/shell.h"

namespace form {

class Form {
 public:
  // `programDirectory` ends in its separator; "language.ini", "result.txt" and "Kolvane.exe" are
  // looked for there. `shell` shows the result file and starts the sibling tool; `clock` paces
  // the live run.
  Form(FormView& view, std::string programDirectory, ports::Shell& shell,
       const ports::Clock& clock = ports::SteadyClock());

  const std::string& ProgramDirectory() const { return programDirectory_; }
  FormView& View() { return view_; }
  // The `lang` of "language.ini" once FormCreate has run.
  const std::string& Lang() const { return loaded_.lang; }

  // Messages 1 to 4 of every run, and message 5, which translations carry but nothing shows.
  extraction::StatusMessages statusMessages;
  std::string message5;

  void FormCreate();
  // The path the program was started with, as "Open with" starts it: the input field takes it in
  // place of the one FormCreate put there; the result stays where it was.
  void OpenFile(const std::string& path);
  // Runs the search as a live run; a press while a run is on (from the event loop the run keeps
  // turning, as assistive technology can) does nothing.
  void ButtonokClick();
  // The window is asked to close: true when it may close now. While a run is on it may not; the
  // run stops instead and closes the window once it is over.
  bool FormCloseQuery();
  void CheckBox1Click();
  // Starts "Kolvane.exe" from the program directory; nothing at all when there is none.
  void Image1Click();

 private:
  FormView& view_;
  std::string programDirectory_;
  ports::Shell& shell_;
  const ports::Clock& clock_;
  LoadedTexts loaded_;
  LiveRun* run_ = nullptr;
};

}  // namespace form
