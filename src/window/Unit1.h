// The main window: its controls with their places and starting values, and one handler per user
// action. Search runs the extraction on the fields' current values, the numbering switch enables
// its choices, the two path fields refuse characters no path typed by hand should hold, and the
// picture starts the sibling tool kept beside the program.
#pragma once

#include <QChar>
#include <QWidget>
#include <string>

#include "extraction/search_run.h"
#include "extraction/shell.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace forms {
class Picture;
}

inline constexpr char kApplicationTitle[] = "VoTamberlit 1.167B";

class TForm1 final : public QWidget {
  Q_OBJECT

 public:
  // `programDirectory` ends in its separator; "language.ini", "result.txt" and "Kolvane.exe" are
  // looked for there. `shell` shows the result file and opens a sibling tool that is no program.
  TForm1(std::string programDirectory, extraction::Shell& shell, QWidget* parent = nullptr);

  const std::string& ProgramDirectory() const { return programDirectory_; }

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
  forms::Picture* Image1 = nullptr;

  // Messages 1 to 4 of every run, and message 5, which translations carry but nothing shows.
  extraction::StatusMessages statusMessages;
  std::string message5;

  void FormCreate();
  void ButtonokClick();
  void CheckBox1Click();
  void Image1Click();
  // Serves Edit1 and Edit2: a typed `key` replaced by the character 0 never enters the field.
  void Edit1KeyPress(QChar& key);

 private:
  void CreateControls();
  void ConnectHandlers();

  std::string programDirectory_;
  extraction::Shell& shell_;
  bool searching_ = false;
};
