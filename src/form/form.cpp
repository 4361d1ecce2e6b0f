#include "form/form.h"

#include <utility>

#include "form/load_interface_texts.h"
#include "form/status_text.h"
#include "platform/file_system.h"

namespace form {

Form::Form(FormView& view, std::string programDirectory, ports::Shell& shell)
    : view_(view), programDirectory_(std::move(programDirectory)), shell_(shell) {}

void Form::FormCreate() {
  loaded_ = LoadInterfaceTexts(*this, statusMessages);
  // Input and result start as the same file.
  const std::string path = programDirectory_ + "result.txt";
  view_.SetText(Edit1, path);
  view_.SetText(Edit2, path);
}

void Form::ButtonokClick() {
  if (searching_) return;
  searching_ = true;
  struct Searching {
    bool& flag;
    ~Searching() { flag = false; }
  } searching{searching_};

  extraction::SearchSettings settings;
  settings.inputPath = view_.Text(Edit1);
  settings.resultPath = view_.Text(Edit2);
  settings.extractionTemplate = view_.Text(Edit3);
  settings.delimiter = view_.Text(Edit4);
  settings.marker = view_.Text(Edit5);
  settings.numbering = view_.IsChecked(CheckBox1);
  settings.rewrite = view_.IsChecked(CheckBox2);
  settings.showResult = view_.IsChecked(CheckBox3);
  view_.RunWhileAlive([&](ports::StatusLine& shown, ports::RunProgress& progress) {
    DecodingStatusLine statusLine(shown, statusMessages, loaded_.statusFallback);
    extraction::RunSearch(settings, statusMessages, statusLine, shell_, progress);
  });
}

void Form::CheckBox1Click() {
  // Disabling them changes neither their choice nor their text.
  const bool numbering = view_.IsChecked(CheckBox1);
  for (ControlId choice : {RadioButton1, RadioButton2, Edit5}) view_.SetEnabled(choice, numbering);
}

void Form::Image1Click() {
  const std::string path = programDirectory_ + "Kolvane.exe";
  if (!platform::IsExistingFile(path)) return;
  shell_.StartProgram(path);
}

}  // namespace form
