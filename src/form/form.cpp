#include "form/form.h"

#include <utility>

#include "extraction/cut_job.h"
#include "form/load_interface_texts.h"
#include "form/status_text.h"

namespace form {

Form::Form(FormView& view, std::string programDirectory, ports::Shell& shell,
           const ports::Clock& clock)
    : view_(view), programDirectory_(std::move(programDirectory)), shell_(shell), clock_(clock) {}

void Form::FormCreate() {
  loaded_ = LoadInterfaceTexts(*this, statusMessages);
  // Input and result start as the same file.
  const std::string path = programDirectory_ + "result.txt";
  view_.SetText(Edit1, path);
  view_.SetText(Edit2, path);
}

void Form::OpenFile(const std::string& path) { view_.SetText(Edit1, path); }

void Form::ButtonokClick() {
  if (run_ != nullptr) return;
  extraction::SearchSettings settings;
  settings.inputPath = view_.Text(Edit1);
  settings.resultPath = view_.Text(Edit2);
  settings.extractionTemplate = view_.Text(Edit3);
  settings.delimiter = view_.Text(Edit4);
  settings.marker = view_.Text(Edit5);
  settings.numbering = view_.IsChecked(CheckBox1);
  settings.rewrite = view_.IsChecked(CheckBox2);
  settings.showResult = view_.IsChecked(CheckBox3);

  // Declared before the run, so that the run is still found while it ends: its last look at the
  // window may bring a request to close.
  struct Running {
    LiveRun*& run;
    ~Running() { run = nullptr; }
  } running{run_};
  LiveRun run(view_, clock_);
  run_ = &run;
  DecodingStatusLine statusLine(run, statusMessages, loaded_.statusFallback);
  extraction::RunSearch(settings, statusMessages, statusLine, shell_, run);
}

bool Form::FormCloseQuery() {
  if (run_ == nullptr) return true;
  run_->Close();
  return false;
}

void Form::CheckBox1Click() {
  // Disabling them changes neither their choice nor their text.
  const bool numbering = view_.IsChecked(CheckBox1);
  for (ControlId choice : {RadioButton1, RadioButton2, Edit5}) view_.SetEnabled(choice, numbering);
}

void Form::Image1Click() {
  const std::string path = programDirectory_ + "Kolvane.exe";
  if (!extraction::IsExistingFile(path)) return;
  shell_.StartProgram(path);
}

}  // namespace form
