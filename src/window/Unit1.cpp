#include "window/Unit1.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QColor>
#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QRect>
#include <QScreen>
#include <QToolTip>
#include <utility>

#include "form/caption.h"
#include "form/key_filter.h"
#include "form/placement.h"
#include "window/accessible_faces.h"
#include "window/application.h"
#include "window/dropped_input.h"
#include "window/field_bytes.h"
#include "window/file_drop.h"
#include "window/form_style.h"
#include "window/key_filter.h"
#include "window/picture.h"
#include "window/pictures.h"
#include "window/qt_translation.h"
#include "window/window_font.h"

namespace {

using form::ControlId;

QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QColor ColourOf(form::TextColour colour) {
  switch (colour) {
    case form::TextColour::kMaroon:
      return QColor(0x80, 0x00, 0x00);
    case form::TextColour::kNavy:
      return QColor(0x00, 0x00, 0x80);
    case form::TextColour::kWindowText:
      break;
  }
  return {};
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

QWidget* MakeControl(QWidget* form, const form::Control& control) {
  switch (control.kind) {
    case form::ControlKind::kLabel: {
      auto* label = new QLabel(form);
      // Status texts come from the user's files: "<b>" there is text, not markup.
      label->setTextFormat(Qt::PlainText);
      if (control.alignment == form::Alignment::kCentredAndWrapped) {
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        label->setWordWrap(true);
      } else {
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      }
      return label;
    }
    case form::ControlKind::kPushButton:
      return new QPushButton(form);
    case form::ControlKind::kTextField:
      return new QLineEdit(form);
    case form::ControlKind::kCheckBox:
      return new QCheckBox(form);
    case form::ControlKind::kRadioButton:
      return new QRadioButton(form);
    case form::ControlKind::kPicture:
      return new form::Picture(form);
  }
  return nullptr;
}

}  // namespace

TForm1::TForm1(std::string programDirectory, ports::Shell& shell, QWidget* parent)
    : QWidget(parent), form_(*this, std::move(programDirectory), shell) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(FromUtf8(form::kFormCaption));
  setWindowIcon(ProgramIcon());
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  // The window keeps its designed place on the screen instead of being centred.
  move(form::kFormLeft, form::kFormTop);
  setFixedSize(form::kClientWidth, form::kClientHeight);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, palette.color(QPalette::Button));
  setPalette(palette);
  setAutoFillBackground(true);
  setFont(WindowFont(-form::kFontHeight));
  // Hints are the window's own, in its font rather than the desktop's.
  QToolTip::setFont(font());
  form::ShowAsForm(*this);

  CreateControls();
  ConnectHandlers();
  form::Guard([this] { FormCreate(); });
}

void TForm1::CreateControls() {
  // The window owns the style its check boxes and radio buttons are drawn with.
  auto* boxStyle = new form::FormStyle;
  boxStyle->setParent(this);
  for (const form::Control& control : form::kControls) {
    QWidget* widget = MakeControl(this, control);
    controls_[static_cast<std::size_t>(control.id)] = widget;
    widget->setObjectName(FromUtf8(control.name));
    const form::Place& place = control.place;
    widget->setGeometry(place.left, place.top, place.width, place.height);
    if (control.colour != form::TextColour::kWindowText) {
      SetTextColour(*widget, ColourOf(control.colour));
    }
    if (!control.hint.empty()) widget->setToolTip(FromUtf8(control.hint));
    widget->setEnabled(control.enabled == form::Enabled::kYes);
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
      button->setChecked(control.checked == form::Checked::kYes);
      if (control.kind == form::ControlKind::kCheckBox ||
          control.kind == form::ControlKind::kRadioButton) {
        button->setStyle(boxStyle);
      }
    }
  }
  Labelstat = qobject_cast<QLabel*>(Widget(ControlId::Labelstat));
  Label1 = qobject_cast<QLabel*>(Widget(ControlId::Label1));
  Label2 = qobject_cast<QLabel*>(Widget(ControlId::Label2));
  Label3 = qobject_cast<QLabel*>(Widget(ControlId::Label3));
  Buttonok = qobject_cast<QPushButton*>(Widget(ControlId::Buttonok));
  Edit1 = qobject_cast<QLineEdit*>(Widget(ControlId::Edit1));
  Edit2 = qobject_cast<QLineEdit*>(Widget(ControlId::Edit2));
  Label4 = qobject_cast<QLabel*>(Widget(ControlId::Label4));
  Edit3 = qobject_cast<QLineEdit*>(Widget(ControlId::Edit3));
  Edit4 = qobject_cast<QLineEdit*>(Widget(ControlId::Edit4));
  CheckBox1 = qobject_cast<QCheckBox*>(Widget(ControlId::CheckBox1));
  CheckBox2 = qobject_cast<QCheckBox*>(Widget(ControlId::CheckBox2));
  RadioButton1 = qobject_cast<QRadioButton*>(Widget(ControlId::RadioButton1));
  RadioButton2 = qobject_cast<QRadioButton*>(Widget(ControlId::RadioButton2));
  CheckBox3 = qobject_cast<QCheckBox*>(Widget(ControlId::CheckBox3));
  Edit5 = qobject_cast<QLineEdit*>(Widget(ControlId::Edit5));
  Image1 = qobject_cast<form::Picture*>(Widget(ControlId::Image1));

  // The labels above the three fields lead to them, and name them for screen readers.
  Label1->setBuddy(Edit1);
  Label2->setBuddy(Edit2);
  Label3->setBuddy(Edit3);
  // Set before the buddies are known, the captions are set again now that "&" means a key.
  for (const form::Control& control : form::kControls) SetText(control.id, control.text);

  form::ShowAsStatusLine(*Labelstat);
  Buttonok->setFont(WindowFont(-form::kButtonFontHeight));
  // Return and Enter press the focused push button, as Space does.
  Buttonok->setAutoDefault(true);
  // Only the chosen style is a tab stop; the arrow keys move between the two.
  RadioButton2->setFocusPolicy(Qt::ClickFocus);
  Image1->SetPicture(StartPicture());

  for (std::size_t i = 1; i < form::kTabOrder.size(); ++i) {
    setTabOrder(Widget(form::kTabOrder[i - 1]), Widget(form::kTabOrder[i]));
  }
  Buttonok->setFocus();
  // The focus frame shows from the start, not only once the keyboard has moved the focus.
  setAttribute(Qt::WA_KeyboardFocusChange);
}

void TForm1::ConnectHandlers() {
  connect(Buttonok, &QPushButton::clicked, this,
          [this] { form::Guard([this] { ButtonokClick(); }); });
  connect(CheckBox1, &QCheckBox::clicked, this,
          [this] { form::Guard([this] { CheckBox1Click(); }); });
  connect(Image1, &form::Picture::clicked, this,
          [this] { form::Guard([this] { Image1Click(); }); });
  auto* keyFilter = new form::KeyFilter([this](QChar& key) { Edit1KeyPress(key); }, this);
  keyFilter->Serve(*Edit1);
  keyFilter->Serve(*Edit2);
  auto* fileDrop = new form::FileDrop(
      [](QLineEdit& field, const std::string& path) { form::SetTextBytes(field, path); }, this);
  fileDrop->Serve(*Edit1);
  fileDrop->Serve(*Edit2);
}

void TForm1::FormCreate() {
  form_.FormCreate();
  // The two small fields have no label of their own: each is named by the caption it belongs to.
  Edit4->setAccessibleName(Label3->text().remove(QLatin1Char('&')));
  Edit5->setAccessibleName(CheckBox1->text().remove(QLatin1Char('&')));
  form::FollowLanguage(form_.Lang());
}

void TForm1::Edit1KeyPress(QChar& key) {
  if (form::IsRefusedKey(key.unicode())) key = QChar(0);
}

void TForm1::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (placed_) return;
  placed_ = true;
  // The designed place, unless it or the screen's scale would put the window off the edge.
  const QScreen* shown = screen();
  if (shown == nullptr) return;
  const QRect room = shown->availableGeometry();
  const QRect frame = frameGeometry();
  const form::Point kept =
      form::KeepOnScreen({frame.left(), frame.top(), frame.width(), frame.height()},
                         {room.left(), room.top(), room.width(), room.height()});
  if (kept != form::Point{frame.left(), frame.top()}) move(kept.left, kept.top);
}

void TForm1::closeEvent(QCloseEvent* event) {
  if (!form_.FormCloseQuery()) {
    event->ignore();
    return;
  }
  QWidget::closeEvent(event);
}

std::string TForm1::Text(ControlId control) const {
  QWidget* widget = Widget(control);
  if (auto* field = qobject_cast<QLineEdit*>(widget)) return form::TextBytes(*field);
  if (auto* button = qobject_cast<QAbstractButton*>(widget)) return button->text().toStdString();
  if (auto* label = qobject_cast<QLabel*>(widget)) return label->text().toStdString();
  return {};
}

void TForm1::SetText(ControlId control, std::string_view utf8) {
  QWidget* widget = Widget(control);
  if (auto* field = qobject_cast<QLineEdit*>(widget)) {
    form::SetTextBytes(*field, std::string(utf8));
  } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
    button->setText(FromUtf8(utf8));
  } else if (auto* label = qobject_cast<QLabel*>(widget)) {
    // A label that leads to a field makes "&" its key itself; any other shows the caption.
    label->setText(
        FromUtf8(label->buddy() != nullptr ? std::string(utf8) : form::WithoutAccessMarks(utf8)));
  }
}

bool TForm1::IsChecked(ControlId control) const {
  auto* button = qobject_cast<QAbstractButton*>(Widget(control));
  return button != nullptr && button->isChecked();
}

void TForm1::SetEnabled(ControlId control, bool enabled) { Widget(control)->setEnabled(enabled); }

void TForm1::PumpEvents(form::RunControl& run) {
  // The run stays on this thread: meanwhile the window repaints and takes nothing but Escape or
  // its closing, either of which stops the run.
  const form::DroppedInput dropped(run);
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void TForm1::ShowBusy(bool busy) {
  Buttonok->setDown(busy);
  // A button repaints nothing of its own while it is still emitting the click that started us.
  Buttonok->update();
  if (busy) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
  } else {
    QApplication::restoreOverrideCursor();
  }
}

void TForm1::ShowStatus(std::string_view utf8) { Labelstat->setText(FromUtf8(utf8)); }

void TForm1::CloseLater() {
  // Queued, so that an error report of the run is shown before the window goes.
  QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}
