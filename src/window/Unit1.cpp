#include "window/Unit1.h"

#include <QCheckBox>
#include <QColor>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QRect>
#include <QScopeGuard>
#include <QStringView>
#include <QToolTip>
#include <chrono>
#include <initializer_list>
#include <iterator>
#include <utility>

#include "platform/desktop_shell.h"
#include "platform/file_system.h"
#include "window/accessible_faces.h"
#include "window/application.h"
#include "window/field_bytes.h"
#include "window/file_drop.h"
#include "window/form_style.h"
#include "window/key_filter.h"
#include "window/label_caption.h"
#include "window/label_status_line.h"
#include "window/live_run.h"
#include "window/load_interface_texts.h"
#include "window/picture.h"
#include "window/pictures.h"
#include "window/window_font.h"

namespace {

constexpr int kFontPixels = 11;
constexpr int kButtonFontPixels = 8;
// A long run shows the line being read this often: slowly enough to be read, and announced.
constexpr std::chrono::milliseconds kStatusPace{250};
const QColor kMaroon(0x80, 0x00, 0x00);
const QColor kNavy(0x00, 0x00, 0x80);

template <class Control>
Control* Place(QWidget* form, const char* name, QRect geometry) {
  auto* control = new Control(form);
  control->setObjectName(QString::fromLatin1(name));
  control->setGeometry(geometry);
  return control;
}

QLabel* PlaceLabel(QWidget* form, const char* name, QRect geometry) {
  auto* label = Place<QLabel>(form, name, geometry);
  // Status texts come from the user's files: "<b>" there is text, not markup.
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  return label;
}

// Disabled controls keep the style's grey; only enabled text takes the colour.
void SetTextColour(QWidget& control, const QColor& colour) {
  QPalette palette = control.palette();
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    palette.setColor(group, QPalette::WindowText, colour);
    palette.setColor(group, QPalette::ButtonText, colour);
  }
  control.setPalette(palette);
}

}  // namespace

TForm1::TForm1(std::string programDirectory, extraction::Shell& shell, QWidget* parent)
    : QWidget(parent), programDirectory_(std::move(programDirectory)), shell_(shell) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("VoKolvane/VoTamberlit 1.167B"));
  setWindowIcon(ProgramIcon());
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  // The window keeps its designed place on the screen instead of being centred.
  move(292, 121);
  setFixedSize(292, 140);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, palette.color(QPalette::Button));
  setPalette(palette);
  setAutoFillBackground(true);
  setFont(WindowFont(kFontPixels));
  // Hints are the window's own, in its font rather than the desktop's.
  QToolTip::setFont(font());
  forms::ShowAsForm(*this);

  CreateControls();
  ConnectHandlers();
  forms::Guard([this] { FormCreate(); });
}

void TForm1::CreateControls() {
  Labelstat = PlaceLabel(this, "Labelstat", {0, 126, 207, 13});
  forms::ShowAsStatusLine(*Labelstat);

  Label1 = PlaceLabel(this, "Label1", {0, 0, 292, 13});
  Label1->setText(QStringLiteral("Name for searching files:"));
  SetTextColour(*Label1, kMaroon);

  Label2 = PlaceLabel(this, "Label2", {0, 32, 292, 13});
  Label2->setText(QStringLiteral("Save in:"));
  SetTextColour(*Label2, kMaroon);

  Label3 = PlaceLabel(this, "Label3", {0, 64, 180, 13});
  Label3->setText(QStringLiteral("String for insert:"));
  SetTextColour(*Label3, kMaroon);

  Buttonok = Place<QPushButton>(this, "Buttonok", {207, 123, 85, 17});
  Buttonok->setText(QStringLiteral("Search"));
  Buttonok->setFont(WindowFont(kButtonFontPixels));
  Buttonok->setToolTip(QStringLiteral("Поиск/Search"));
  // Return and Enter press the focused push button, as Space does.
  Buttonok->setAutoDefault(true);

  Edit1 = Place<QLineEdit>(this, "Edit1", {0, 14, 292, 17});
  Edit1->setToolTip(QStringLiteral("Имя поиска файлов/Name for searching files:"));

  Edit2 = Place<QLineEdit>(this, "Edit2", {0, 46, 292, 17});
  Edit2->setToolTip(QStringLiteral("Запись в/Save in:"));

  Label4 = PlaceLabel(this, "Label4", {179, 64, 97, 25});
  Label4->setText(forms::LabelText("Quorran-programs && Pelomir labs"));
  Label4->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  Label4->setWordWrap(true);
  SetTextColour(*Label4, kNavy);
  Label4->setToolTip(
      QStringLiteral("Автор — разработчик этой программы / Author — the developer of this program "
                     "(Quorran-programs & Pelomir labs)"));

  Edit3 = Place<QLineEdit>(this, "Edit3", {0, 78, 150, 17});
  Edit3->setText(QStringLiteral("/*\\"));
  Edit3->setToolTip(QStringLiteral("Строка для вставки/String for insert:"));

  Edit4 = Place<QLineEdit>(this, "Edit4", {152, 78, 25, 17});
  Edit4->setText(QStringLiteral("/*\\"));
  Edit4->setAccessibleName(QStringLiteral("Delimiter"));

  // The window owns the style its check boxes and radio buttons are drawn with.
  auto* boxStyle = new forms::FormStyle;
  boxStyle->setParent(this);

  CheckBox1 = Place<QCheckBox>(this, "CheckBox1", {0, 95, 110, 15});
  CheckBox1->setText(QStringLiteral("Number lines as:"));
  SetTextColour(*CheckBox1, kMaroon);

  CheckBox2 = Place<QCheckBox>(this, "CheckBox2", {0, 110, 135, 15});
  CheckBox2->setText(QStringLiteral("Rewrite result file"));
  SetTextColour(*CheckBox2, kMaroon);

  RadioButton1 = Place<QRadioButton>(this, "RadioButton1", {110, 95, 95, 15});
  RadioButton1->setText(QStringLiteral("1, 2, ... 13, ....."));
  RadioButton1->setChecked(true);
  RadioButton1->setEnabled(false);
  SetTextColour(*RadioButton1, kMaroon);

  RadioButton2 = Place<QRadioButton>(this, "RadioButton2", {205, 95, 87, 15});
  RadioButton2->setText(QStringLiteral("1, ... 9, 0, 1, ..."));
  RadioButton2->setEnabled(false);
  // Only the chosen style is a tab stop; the arrow keys move between the two.
  RadioButton2->setFocusPolicy(Qt::ClickFocus);
  SetTextColour(*RadioButton2, kMaroon);

  CheckBox3 = Place<QCheckBox>(this, "CheckBox3", {135, 110, 112, 15});
  CheckBox3->setText(QStringLiteral("Show result file"));
  SetTextColour(*CheckBox3, kMaroon);

  Edit5 = Place<QLineEdit>(this, "Edit5", {247, 106, 45, 17});
  Edit5->setText(QStringLiteral("%n"));
  Edit5->setEnabled(false);
  Edit5->setAccessibleName(QStringLiteral("Number marker"));

  for (QWidget* box : std::initializer_list<QWidget*>{CheckBox1, CheckBox2, CheckBox3, RadioButton1,
                                                      RadioButton2}) {
    box->setStyle(boxStyle);
  }

  Image1 = Place<forms::Picture>(this, "Image1", {276, 73, 16, 16});
  Image1->SetPicture(StartPicture());
  Image1->setToolTip(QStringLiteral("Start Tamberlit"));

  // The labels above the three fields name them for screen readers.
  Label1->setBuddy(Edit1);
  Label2->setBuddy(Edit2);
  Label3->setBuddy(Edit3);

  QWidget* tabOrder[] = {Buttonok,  Edit1,        Edit2,        Edit3,     Edit4, CheckBox1,
                         CheckBox2, RadioButton1, RadioButton2, CheckBox3, Edit5};
  for (std::size_t i = 1; i < std::size(tabOrder); ++i) {
    setTabOrder(tabOrder[i - 1], tabOrder[i]);
  }
  Buttonok->setFocus();
  // The focus frame shows from the start, not only once the keyboard has moved the focus.
  setAttribute(Qt::WA_KeyboardFocusChange);
}

void TForm1::ConnectHandlers() {
  connect(Buttonok, &QPushButton::clicked, this,
          [this] { forms::Guard([this] { ButtonokClick(); }); });
  connect(CheckBox1, &QCheckBox::clicked, this,
          [this] { forms::Guard([this] { CheckBox1Click(); }); });
  connect(Image1, &forms::Picture::clicked, this,
          [this] { forms::Guard([this] { Image1Click(); }); });
  auto* keyFilter = new forms::KeyFilter([this](QChar& key) { Edit1KeyPress(key); }, this);
  keyFilter->Serve(*Edit1);
  keyFilter->Serve(*Edit2);
  auto* fileDrop = new forms::FileDrop(
      [](QLineEdit& field, const std::string& path) { forms::SetTextBytes(field, path); }, this);
  fileDrop->Serve(*Edit1);
  fileDrop->Serve(*Edit2);
}

void TForm1::FormCreate() {
  LoadInterfaceTexts(*this, statusMessages);
  forms::SetTextBytes(*Edit1, programDirectory_ + "result.txt");
  forms::SetTextBytes(*Edit2, programDirectory_ + "result.txt");
}

void TForm1::ButtonokClick() {
  // Input is dropped while a search runs, but assistive technology can still press Search from
  // the event loop the run keeps turning: one search at a time.
  if (searching_) return;
  searching_ = true;
  const auto searched = qScopeGuard([this] { searching_ = false; });
  extraction::SearchSettings settings;
  settings.inputPath = forms::TextBytes(*Edit1);
  settings.resultPath = forms::TextBytes(*Edit2);
  settings.extractionTemplate = forms::TextBytes(*Edit3);
  settings.delimiter = forms::TextBytes(*Edit4);
  settings.marker = forms::TextBytes(*Edit5);
  settings.numbering = CheckBox1->isChecked();
  settings.rewrite = CheckBox2->isChecked();
  settings.showResult = CheckBox3->isChecked();
  LabelStatusLine statusLine(*Labelstat, kStatusPace);
  // The run stays on this thread, and this handler returns when it is over; meanwhile the window
  // repaints and takes nothing but Escape or its closing, either of which stops the run.
  forms::LiveRun liveRun(*this, *Buttonok);
  extraction::RunSearch(settings, statusMessages, statusLine, shell_, liveRun);
}

void TForm1::CheckBox1Click() {
  const bool numbering = CheckBox1->isChecked();
  RadioButton1->setEnabled(numbering);
  RadioButton2->setEnabled(numbering);
  Edit5->setEnabled(numbering);
}

void TForm1::Image1Click() {
  const std::string path = programDirectory_ + "Kolvane.exe";
  if (!platform::IsExistingFile(path)) return;
  // A program is started directly; anything else goes to whatever the desktop opens it with.
  if (platform::IsExecutableFile(path)) {
    platform::StartProgram(path);
  } else {
    shell_.Open(path);
  }
}

void TForm1::Edit1KeyPress(QChar& key) {
  static constexpr QStringView kRefused = u"\"%<>?|";
  if (kRefused.contains(key)) key = QChar(0);
}
