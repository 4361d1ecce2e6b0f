// The window driven in-process, with its program directory in a temporary folder: start-up texts,
// language.ini, the key filter, the numbering switch, Search end to end, the error report, the
// picture, and whether every caption fits its box with the window's font.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFontMetrics>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "extraction/shell.h"
#include "window/Unit1.h"
#include "window/application.h"
#include "window/picture.h"

namespace {

class RecordingShell final : public extraction::Shell {
 public:
  void Open(const std::string& path) override { opened.push_back(path); }
  std::vector<std::string> opened;
};

// What an error box showed; the watcher closes every box it sees so that no test waits on one.
struct ShownBox {
  QString title;
  QString text;
  QMessageBox::Icon icon;
  QMessageBox::StandardButtons buttons;
};

class BoxWatcher {
 public:
  BoxWatcher() {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        shown.push_back({box->windowTitle(), box->text(), box->icon(), box->standardButtons()});
        box->accept();
      }
    });
    timer_.start(0);
  }

  std::vector<ShownBox> shown;

 private:
  QTimer timer_;
};

// The tests' files are named by bytes, as the run names them, so that a name need not be UTF-8.
void WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream file(path, std::ios::binary);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  QVERIFY(file.good());
}

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return "(missing)";
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

QString Text(const std::string& bytes) { return QString::fromUtf8(bytes); }

}  // namespace

class WindowTest final : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void StartsWithDefaultTextsAndPaths();
  void LanguageIniReplacesCaptionsAndMessages();
  void KeyFilter_data();
  void KeyFilter();
  void NumberingSwitchEnablesItsChoices();
  void SearchWritesTheResultFile();
  void FailingRunShowsOneErrorBoxAndTheWindowGoesOn();
  void PictureDoesNothingWithoutTheSiblingTool();
  void PictureStartsTheSiblingTool();
  void EveryCaptionFitsItsBox();

 private:
  // The program directory of the window under test, ending in its separator.
  std::string Folder() const { return folder_->path().toStdString() + '/'; }
  TForm1& Form(const std::string& programDirectory);
  TForm1& Form() { return Form(Folder()); }

  std::unique_ptr<QTemporaryDir> folder_;
  RecordingShell shell_;
  std::unique_ptr<TForm1> form_;
};

void WindowTest::init() {
  folder_ = std::make_unique<QTemporaryDir>();
  QVERIFY(folder_->isValid());
  shell_.opened.clear();
}

void WindowTest::cleanup() {
  form_.reset();
  // QTemporaryDir cannot name a file whose name is not UTF-8, so the folder goes by its bytes.
  std::filesystem::remove_all(Folder());
  folder_.reset();
}

TForm1& WindowTest::Form(const std::string& programDirectory) {
  form_ = std::make_unique<TForm1>(programDirectory, shell_);
  form_->show();
  if (!QTest::qWaitForWindowExposed(form_.get())) qWarning("the window was never exposed");
  return *form_;
}

void WindowTest::StartsWithDefaultTextsAndPaths() {
  TForm1& form = Form();
  QCOMPARE(form.Label1->text(), QStringLiteral("Name for searching strings:"));
  QCOMPARE(form.Label2->text(), QStringLiteral("Save in:"));
  QCOMPARE(form.Label3->text(), QStringLiteral("String for read:"));
  QCOMPARE(form.Buttonok->text(), QStringLiteral("Search"));
  QCOMPARE(form.Edit1->text(), Text(Folder() + "result.txt"));
  QCOMPARE(form.Edit2->text(), form.Edit1->text());
  QCOMPARE(QApplication::focusWidget(), form.Buttonok);
}

void WindowTest::LanguageIniReplacesCaptionsAndMessages() {
  WriteFile(Folder() + "language.ini", "[language]\r\nVobtok=Find\r\nVores4=Nothing at all\r\n");
  TForm1& form = Form();
  QCOMPARE(form.Buttonok->text(), QStringLiteral("Find"));
  QCOMPARE(form.Label1->text(), QStringLiteral("Name for searching strings:"));

  form.Edit1->setText(Text(Folder() + "no such file.txt"));
  QTest::mouseClick(form.Buttonok, Qt::LeftButton);
  QCOMPARE(form.Labelstat->text(), QStringLiteral("Nothing at all"));
}

void WindowTest::KeyFilter_data() {
  QTest::addColumn<QString>("field");
  QTest::addColumn<QString>("how");
  QTest::addColumn<QString>("input");
  QTest::addColumn<QString>("expected");
  QTest::newRow("typed into Edit1") << "Edit1"
                                    << "type"
                                    << "a<b>c?d"
                                    << "abcd";
  QTest::newRow("typed into Edit2") << "Edit2"
                                    << "type"
                                    << "\"x%y|z"
                                    << "xyz";
  QTest::newRow("star and colon pass") << "Edit1"
                                       << "type"
                                       << "C:*"
                                       << "C:*";
  QTest::newRow("from an input method") << "Edit1"
                                        << "compose"
                                        << "a<b|c"
                                        << "abc";
  QTest::newRow("pasted") << "Edit1"
                          << "paste"
                          << "a<b>c?d"
                          << "a<b>c?d";
  QTest::newRow("Edit3 unfiltered") << "Edit3"
                                    << "type"
                                    << "a<b>c?d"
                                    << "a<b>c?d";
}

void WindowTest::KeyFilter() {
  QFETCH(QString, field);
  QFETCH(QString, how);
  QFETCH(QString, input);
  QFETCH(QString, expected);
  auto* edit = Form().findChild<QLineEdit*>(field);
  QVERIFY(edit != nullptr);
  edit->clear();
  edit->setFocus();
  if (how == "type") {
    QTest::keyClicks(edit, input);
  } else if (how == "compose") {
    QInputMethodEvent commit;
    commit.setCommitString(input);
    QApplication::sendEvent(edit, &commit);
  } else {
    QApplication::clipboard()->setText(input);
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
  }
  QCOMPARE(edit->text(), expected);
}

void WindowTest::NumberingSwitchEnablesItsChoices() {
  TForm1& form = Form();
  QWidget* choices[] = {form.RadioButton1, form.RadioButton2, form.Edit5};
  for (bool on : {true, false}) {
    QTest::mouseClick(form.CheckBox1, Qt::LeftButton);
    QCOMPARE(form.CheckBox1->isChecked(), on);
    for (QWidget* choice : choices) QCOMPARE(choice->isEnabled(), on);
    QVERIFY(form.RadioButton1->isChecked());
    QCOMPARE(form.Edit5->text(), QStringLiteral("%n"));
  }
}

void WindowTest::SearchWritesTheResultFile() {
  // Neither the program's folder name nor a line is UTF-8: the run must get the bytes as they are.
  const std::string directory = Folder() + "caf\xe9/";
  QVERIFY(std::filesystem::create_directory(directory));
  WriteFile(directory + "result.txt", "C:\\data\\notes.txt\r\nC:\\data\\caf\xe9.txt\r\n");
  TForm1& form = Form(directory);
  form.Edit3->setText(QStringLiteral("C:\\data\\/*\\.txt"));
  QTest::mouseClick(form.CheckBox2, Qt::LeftButton);
  QTest::mouseClick(form.Buttonok, Qt::LeftButton);
  QCOMPARE(ReadFile(directory + "result.txt"), std::string("notes\r\ncaf\xe9\r\n"));
  QCOMPARE(form.Labelstat->text(), QStringLiteral("Search is finished"));
  QVERIFY(shell_.opened.empty());
}

void WindowTest::FailingRunShowsOneErrorBoxAndTheWindowGoesOn() {
  WriteFile(Folder() + "input.txt", "line\r\n");
  TForm1& form = Form();
  form.Edit1->setText(Text(Folder() + "input.txt"));
  form.Edit2->setText(Text(Folder()));
  std::vector<ShownBox> shown;
  {
    BoxWatcher watcher;
    QTest::mouseClick(form.Buttonok, Qt::LeftButton);
    shown = watcher.shown;
  }
  QCOMPARE(shown.size(), std::size_t{1});
  QCOMPARE(shown[0].title, QStringLiteral("VoTamberlit 1.167B"));
  QCOMPARE(shown[0].text, QStringLiteral("File access denied."));
  QCOMPARE(shown[0].icon, QMessageBox::Critical);
  QCOMPARE(shown[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));

  QVERIFY(form.isVisible());
  form.Edit2->setText(Text(Folder() + "output.txt"));
  QTest::mouseClick(form.Buttonok, Qt::LeftButton);
  QCOMPARE(ReadFile(Folder() + "output.txt"), std::string("line\r\n"));
  QCOMPARE(form.Labelstat->text(), QStringLiteral("Search is finished"));
}

void WindowTest::PictureDoesNothingWithoutTheSiblingTool() {
  TForm1& form = Form();
  BoxWatcher watcher;
  QTest::mouseClick(form.Image1, Qt::LeftButton);
  QVERIFY(watcher.shown.empty());
  QVERIFY(shell_.opened.empty());
  QCOMPARE(form.Labelstat->text(), QString());
}

void WindowTest::PictureStartsTheSiblingTool() {
  const std::string started = Folder() + "started";
  WriteFile(Folder() + "Kolvane.exe", "#!/bin/sh\necho \"$#\" > '" + started + "'\n");
  std::filesystem::permissions(Folder() + "Kolvane.exe", std::filesystem::perms::owner_all);
  TForm1& form = Form();
  QTest::mouseClick(form.Image1, Qt::LeftButton);
  // The tool runs on its own; the window does not wait for it, so neither can this test.
  QTRY_COMPARE_WITH_TIMEOUT(ReadFile(started), std::string("0\n"), 10000);
  QVERIFY(shell_.opened.empty());
}

void WindowTest::EveryCaptionFitsItsBox() {
  TForm1& form = Form();
  QStringList clipped;
  for (auto* label : form.findChildren<QLabel*>()) {
    const QFontMetrics metrics(label->font());
    const QRect needed =
        metrics.boundingRect(QRect(QPoint(0, 0), label->size()),
                             int(label->alignment()) | Qt::TextWordWrap, label->text());
    if (needed.width() > label->width() || needed.height() > label->height()) {
      clipped << QStringLiteral("%1 needs %2x%3")
                     .arg(label->objectName())
                     .arg(needed.width())
                     .arg(needed.height());
    }
  }
  for (auto* button : form.findChildren<QAbstractButton*>()) {
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    const QStyle::SubElement contents =
        qobject_cast<QCheckBox*>(button)      ? QStyle::SE_CheckBoxContents
        : qobject_cast<QRadioButton*>(button) ? QStyle::SE_RadioButtonContents
                                              : QStyle::SE_PushButtonContents;
    const QRect room = button->style()->subElementRect(contents, &option, button);
    const QFontMetrics metrics(button->font());
    const QSize needed(metrics.horizontalAdvance(button->text()), metrics.height());
    if (needed.width() > room.width() || needed.height() > room.height()) {
      clipped << QStringLiteral("%1 needs %2x%3 in %4x%5")
                     .arg(button->objectName())
                     .arg(needed.width())
                     .arg(needed.height())
                     .arg(room.width())
                     .arg(room.height());
    }
  }
  for (QLineEdit* edit : {form.Edit3, form.Edit4, form.Edit5}) {
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.lineWidth = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit);
    const QRect room = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
    // QLineEdit keeps two pixels free on either side of its text.
    const QFontMetrics metrics(edit->font());
    const QSize needed(metrics.horizontalAdvance(edit->text()) + 4, metrics.height());
    if (needed.width() > room.width() || needed.height() > room.height()) {
      clipped << QStringLiteral("%1 needs %2x%3 in %4x%5")
                     .arg(edit->objectName())
                     .arg(needed.width())
                     .arg(needed.height())
                     .arg(room.width())
                     .arg(room.height());
    }
  }
  QVERIFY2(clipped.isEmpty(),
           qPrintable(QFontInfo(form.font()).family() + ": " + clipped.join("; ")));
}

int main(int argc, char** argv) {
  forms::Application application(argc, argv);
  forms::Application::SetTitle(QString::fromUtf8(kApplicationTitle));
  WindowTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "window_test.moc"
