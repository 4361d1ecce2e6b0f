#include "form/form.h"

#include <utility>

#include "extraction/cut_job.h"
#include "form/caption.h"
#include "form/status_text.h"
#include "texts/interface_texts.h"

namespace form {

LoadedTexts LoadInterfaceTexts(FormView& view, const std::string& programDirectory,
                               extraction::StatusMessages& messages, std::string& message5) {
  const texts::EncodedInterfaceTexts read =
      texts::ReadInterfaceTextBytes(texts::LanguageIniPath(programDirectory));
  const auto text = [&](const std::string& bytes) { return view.Decode(bytes, read.encoding); };
  const texts::InterfaceTexts& t = read.texts;

  // Every language shares one credit, so `lang` chooses nothing here but a code page.
  view.SetText(Label4, FoldLineBreaks(texts::kCreditCaption));
  view.SetText(Label1, text(t.Volb1));
  view.SetText(Label2, text(t.Volb2));
  view.SetText(Label3, text(t.Volb3));
  view.SetText(Buttonok, text(t.Vobtok));
  view.SetText(CheckBox1, text(t.VoChb1));
  view.SetText(CheckBox2, text(t.VoChb2));
  view.SetText(CheckBox3, text(t.VoChb3));

  messages.found = text(t.Vores1);
  messages.savedIn = text(t.Vores2);
  messages.finished = text(t.Vores3);
  messages.noneFound = text(t.Vores4);
  message5 = text(t.Vores5);
  return {t.lang, texts::FallbackEncoding(t.lang)};
}

Form::Form(FormView& view, std::string programDirectory, ports::Shell& shell)
    : view_(view), programDirectory_(std::move(programDirectory)), shell_(shell) {}

void Form::FormCreate() {
  loaded_ = LoadInterfaceTexts(view_, programDirectory_, statusMessages, message5);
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
    DecodingStatusLine statusLine(shown, statusMessages, view_, loaded_.statusFallback);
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
  if (!extraction::IsExistingFile(path)) return;
  shell_.StartProgram(path);
}

}  // namespace form
