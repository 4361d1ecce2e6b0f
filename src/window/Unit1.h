// The main window on Linux, in Qt: it draws the form's control table and routes each user action
// to the form's handler (src/form), whose view it is. Search runs the extraction on the fields'
// current values, the numbering switch enables its choices, the two path fields refuse characters
// no path typed by hand should hold, and the picture starts the sibling tool kept beside the
// program.
#pragma once

#include <QChar>
#include <QWidget>
#include <array>
#include <string>
#include <string_view>

#include "extraction/search_run.h"
#include "form/control_table.h"
#include "form/form.h"
#include "form/form_view.h"
#include "ports/shell.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace form {
class Picture;
}

using form::kApplicationTitle;

class TForm1 final : public QWidget, private form::FormView {
  Q_OBJECT

  // First, so that the members below can refer to what it holds.
  form::Form form_;

 public:
  // `programDirectory` ends in its separator; "language.ini", "result.txt" and "Kolvane.exe" are
  // looked for there. `shell` shows the result file and starts the sibling tool.
  TForm1(std::string programDirectory, ports::Shell& shell, QWidget* parent = nullptr);

  const std::string& ProgramDirectory() const { return form_.ProgramDirectory(); }

  // The controls, in the order the window declares them; the window owns them.
  QLabel* Labelstat = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* Label3 = nullptr;
  QPushButton* Buttonok = nullptr;
  QLineEdit* Edit1 = nullptr;
  QLineEdit* Edit2 = nullptr;
  QLabel* Label4 = nullptr;
  QLineEdit* Edit3 = nullptr;
  QLineEdit* Edit4 = nullptr;
  QCheckBox* CheckBox1 = nullptr;
  QCheckBox* CheckBox2 = nullptr;
  QRadioButton* RadioButton1 = nullptr;
  QRadioButton* RadioButton2 = nullptr;
  QCheckBox* CheckBox3 = nullptr;
  QLineEdit* Edit5 = nullptr;
  form::Picture* Image1 = nullptr;

  // Messages 1 to 4 of every run, and message 5, which translations carry but nothing shows.
  extraction::StatusMessages& statusMessages = form_.statusMessages;
  std::string& message5 = form_.message5;

  void FormCreate();
  void OpenFile(const std::string& path) { form_.OpenFile(path); }
  void ButtonokClick() { form_.ButtonokClick(); }
  void CheckBox1Click() { form_.CheckBox1Click(); }
  void Image1Click() { form_.Image1Click(); }
  // Serves Edit1 and Edit2: a typed `key` replaced by the character 0 never enters the field.
  void Edit1KeyPress(QChar& key);

 protected:
  void showEvent(QShowEvent* event) override;
  // Routed to the form, which keeps the window open while a run is on and closes it afterwards.
  void closeEvent(QCloseEvent* event) override;

 private:
  void CreateControls();
  void ConnectHandlers();
  QWidget* Widget(form::ControlId control) const {
    return controls_[static_cast<std::size_t>(control)];
  }

  // The form's view. Texts go to and from QString as UTF-8; a path field keeps its bytes.
  std::string Text(form::ControlId control) const override;
  void SetText(form::ControlId control, std::string_view utf8) override;
  bool IsChecked(form::ControlId control) const override;
  void SetEnabled(form::ControlId control, bool enabled) override;
  // The live run's window: events handled between the run's steps, the busy cursor and Search
  // held down, Labelstat as the status line.
  void PumpEvents(form::RunControl& run) override;
  void ShowBusy(bool busy) override;
  void ShowStatus(std::string_view utf8) override;
  void CloseLater() override;

  std::array<QWidget*, form::kControlCount> controls_{};
  bool placed_ = false;
};
