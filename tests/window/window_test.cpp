// The window driven in-process, with its program directory in a temporary folder: start-up texts,
// language.ini, the key filter, the numbering switch, Search end to end, the window during a long
// search, keys, clicks and drops, the error report, the picture, what assistive technology sees,
// and whether every caption fits its box with the window's font.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCursor>
#include <QDropEvent>
#include <QFontMetrics>
#include <QImage>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ports/shell.h"
#include "support/files.h"
#include "support/test_ports.h"
#include "window/Unit1.h"
#include "window/application.h"
#include "window/field_bytes.h"
#include "window/file_drop.h"
#include "window/picture.h"

namespace {

using support::ReadFile;
using support::WriteFile;

// What an error box showed; the watcher closes every box it sees so that no test waits on one.
struct ShownBox {
  QString title;
  QString text;
  QMessageBox::Icon icon;
  QMessageBox::StandardButtons buttons;
};

class BoxWatcher {
 public:
  // A timer of zero fires whenever an event loop has nothing else to do, and that includes the
  // nested loop of a modal box. This is how a box gets closed while the call that showed it is
  // still waiting.
  BoxWatcher() {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        // The fields are copied before the box is accepted, since accepting it lets its owner go
        // on and destroy it.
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

// Only for bytes that are valid UTF-8, since others would be replaced on the way. Paths with
// arbitrary bytes go into a field through forms::SetTextBytes.
QString Text(const std::string& bytes) { return QString::fromUtf8(bytes); }

// A named pipe that a thread of its own keeps feeding with one line over and over, so that a run
// reading it goes on until the test lets it end, or the run stops and closes it. Lines go in
// batches small enough to be written whole, with a pause between batches, so that the run spends
// its time waiting for input rather than racing through it.
class FedPipe {
 public:
  explicit FedPipe(std::string path) : path_(std::move(path)) {
    if (::mkfifo(path_.c_str(), 0600) != 0) qFatal("mkfifo failed");
  }
  // A test can return early from a failed check, and destroying a thread that was not joined would
  // end the whole process.
  ~FedPipe() { Finish(); }

  const std::string& Path() const { return path_; }

  // Returns at once, while the feeder waits in open() for a reader. It has to come before the
  // click that starts a search, because that click returns only when the search is over. Call it
  // once for each pipe.
  void Start(std::string line) {
    feeder_ = std::thread([this, line = std::move(line)] { Feed(line); });
  }

  // Asks the feeder to close the pipe after the batch it is writing; safe from any thread.
  void Close() { closing_ = true; }

  // Closes the pipe and waits for the feeder, which may still wait for a reader to open it.
  void Finish() {
    // Makes a second call do nothing, so the destructor may follow an explicit Finish(), and a
    // pipe that was never started needs no special care.
    if (!feeder_.joinable()) return;
    // Set before the reader below opens the pipe, so that a feeder let through by it finds the
    // flag and writes nothing.
    closing_ = true;
    // A feeder still waiting in open() for a reader is let through by one that reads nothing.
    const int reader = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK);
    feeder_.join();
    if (reader >= 0) ::close(reader);
  }

  // Whole lines that reached the pipe; read once the feeder has finished.
  std::size_t LinesWritten() const { return linesWritten_; }

 private:
  static constexpr std::size_t kBatchBytes = 4000;  // at most PIPE_BUF: a write is all or nothing
  // Bounds a run that nothing stops: about twenty seconds at one batch a millisecond.
  static constexpr int kMostBatches = 20000;

  // Runs on the feeder's thread. The line must not be empty, as its size is a divisor, nor longer
  // than kBatchBytes, which would leave the batch empty.
  void Feed(const std::string& line) {
    const int fd = ::open(path_.c_str(), O_WRONLY);
    if (fd < 0) return;
    std::string batch;
    // Whole lines only: a line of 15 bytes goes 266 times into 4000, which makes a batch of 3990
    // bytes.
    const std::size_t perBatch = kBatchBytes / line.size();
    for (std::size_t i = 0; i < perBatch; ++i) batch += line;
    // The flag is looked at between batches, so the pipe closes at the end of a line and the run
    // never reads half of one.
    for (int n = 0; n < kMostBatches && !closing_; ++n) {
      // Blocks while the pipe is full. Once the reader has closed its end the write returns -1,
      // which ends the loop. Lines are counted only after their batch has gone in whole.
      if (::write(fd, batch.data(), batch.size()) != static_cast<ssize_t>(batch.size())) break;
      linesWritten_ += perBatch;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ::close(fd);
  }

  std::string path_;
  std::thread feeder_;
  // Atomic, like the count below, because the test's thread sets or reads them while the feeder
  // runs.
  std::atomic<bool> closing_{false};
  std::atomic<std::size_t> linesWritten_{0};
};

// Calls `step` at every turn of the event loop, which during a search means from inside the run.
class EveryTurn {
 public:
  explicit EveryTurn(std::function<void()> step) {
    // Without a context object the step runs directly in the thread that emits the signal, which
    // is the thread of the window.
    QObject::connect(&timer_, &QTimer::timeout, std::move(step));
    timer_.start(0);
  }

 private:
  QTimer timer_;
};

// An object that notes when a posted event reaches it: every event posted before has arrived too.
class Arrival final : public QObject {
 public:
  bool arrived = false;
  bool event(QEvent* e) override {
    if (e->type() != QEvent::User) return QObject::event(e);
    arrived = true;
    return true;
  }
};

// Puts a click in the queue and returns, unlike QTest::mouseClick, which delivers it at once. From
// inside a running search this takes the way that real input takes, through the event loop.
void PostClick(QWidget* widget) {
  const QPointF point = QRectF(widget->rect()).center();
  const QPointF global = widget->mapToGlobal(point);
  for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    // The queue takes ownership of the events. The buttons argument is the state after the event,
    // hence none on release.
    QCoreApplication::postEvent(
        widget, new QMouseEvent(type, point, global, Qt::LeftButton,
                                type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                Qt::NoModifier));
  }
}

void PostKey(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  // Space is the one key here that also carries text, as it does when typed.
  const QString text = key == Qt::Key_Space ? QStringLiteral(" ") : QString();
  QCoreApplication::postEvent(widget, new QKeyEvent(QEvent::KeyPress, key, modifiers, text));
  QCoreApplication::postEvent(widget, new QKeyEvent(QEvent::KeyRelease, key, modifiers, text));
}

std::string Repeated(std::string_view text, std::size_t times) {
  std::string all;
  all.reserve(text.size() * times);
  for (std::size_t i = 0; i < times; ++i) all += text;
  return all;
}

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
  void InputDuringASearchIsDroppedAndTheSearchRunsOnce();
  void StoppingASearch_data();
  void StoppingASearch();
  void KeysPressTheFocusedButton_data();
  void KeysPressTheFocusedButton();
  void SearchShowsItsFocusFrameAtStart();
  void ClickAnywhereInABox_data();
  void ClickAnywhereInABox();
  void DroppingOnAPathField_data();
  void DroppingOnAPathField();
  void LocalPathOfUriList_data();
  void LocalPathOfUriList();
  void LanguageIniInAWindowsCodePage();
  void StatusLineShowsAWindowsCodePageLine_data();
  void StatusLineShowsAWindowsCodePageLine();
  void SmallFieldsAreNamedInTheInterfaceLanguage();
  void WindowIsKeptOnTheScreen();
  void ToolkitTextsFollowARussianLanguageIni();
  void AssistiveTechnologySeesTheWindow();
  void FailingRunShowsOneErrorBoxAndTheWindowGoesOn();
  void PictureDoesNothingWithoutTheSiblingTool();
  void PictureStartsTheSiblingTool();
  void EveryCaptionFitsItsBox_data();
  void EveryCaptionFitsItsBox();

 private:
  // The program directory of the window under test, ending in its separator.
  std::string Folder() const { return folder_->path().toStdString() + '/'; }
  // Each call makes a new window and destroys the one before it, so a test keeps the reference and
  // calls again only to start afresh. References from an earlier call are then dead.
  TForm1& Form(const std::string& programDirectory);
  TForm1& Form() { return Form(Folder()); }

  std::unique_ptr<QTemporaryDir> folder_;
  support::RecordingShell shell_;
  std::unique_ptr<TForm1> form_;
};

void WindowTest::init() {
  folder_ = std::make_unique<QTemporaryDir>();
  QVERIFY(folder_->isValid());
  // The shell outlives the single tests, so what an earlier one recorded must not count for the
  // next.
  shell_.opened.clear();
  shell_.started.clear();
}

void WindowTest::cleanup() {
  // The window goes first, so that nothing of it is still at work in the folder when the files are
  // removed.
  form_.reset();
  // QTemporaryDir cannot name a file whose name is not UTF-8, so the folder goes by its bytes.
  std::filesystem::remove_all(Folder());
  folder_.reset();
}

TForm1& WindowTest::Form(const std::string& programDirectory) {
  // The new window is complete before the old one is destroyed, so for a moment both exist.
  form_ = std::make_unique<TForm1>(programDirectory, shell_);
  form_->show();
  // Only a warning: a window that is not exposed fails a test through that test's own checks, if
  // at all.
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
  // At the start a search reads and writes the same file. Several tests below build on this and
  // set neither path.
  QCOMPARE(form.Edit2->text(), form.Edit1->text());
  QCOMPARE(QApplication::focusWidget(), form.Buttonok);
}

void WindowTest::LanguageIniReplacesCaptionsAndMessages() {
  // Just two keys, so that the captions without a key show their defaults next to the replaced
  // ones.
  WriteFile(Folder() + "language.ini", "[language]\r\nVobtok=Find\r\nVores4=Nothing at all\r\n");
  TForm1& form = Form();
  QCOMPARE(form.Buttonok->text(), QStringLiteral("Find"));
  QCOMPARE(form.Label1->text(), QStringLiteral("Name for searching strings:"));

  // A file that is not there is no error to the run: it ends with the message for nothing found,
  // here the replaced one.
  form.Edit1->setText(Text(Folder() + "no such file.txt"));
  QTest::mouseClick(form.Buttonok, Qt::LeftButton);
  QCOMPARE(form.Labelstat->text(), QStringLiteral("Nothing at all"));
}

// The filter works on typing and on input methods, not on pasting: "a<b>c?d" typed into a path
// field leaves "abcd", while the same text pasted stays whole. Star and colon pass.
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
  // The window is owned by form_, so the field stays valid after this statement.
  auto* edit = Form().findChild<QLineEdit*>(field);
  QVERIFY(edit != nullptr);
  edit->clear();
  edit->setFocus();
  if (how == "type") {
    QTest::keyClicks(edit, input);
  } else if (how == "compose") {
    QInputMethodEvent commit;
    // An input method hands over its text as one event without key presses, so a filter on keys
    // alone would miss it.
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
  // The box starts unchecked: the first click enables the choices and the second disables them
  // again. Their values must survive both.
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
  // The same file is input and result, so the run has to read it before replacing it.
  WriteFile(directory + "result.txt", "C:\\data\\notes.txt\r\nC:\\data\\caf\xe9.txt\r\n");
  TForm1& form = Form(directory);
  // Keeps what stands between "C:\data\" and ".txt": the line C:\data\notes.txt leaves notes.
  form.Edit3->setText(QStringLiteral("C:\\data\\/*\\.txt"));
  // Turns rewriting on. Without it the found lines would be added after the two that are there.
  QTest::mouseClick(form.CheckBox2, Qt::LeftButton);
  QTest::mouseClick(form.Buttonok, Qt::LeftButton);
  QCOMPARE(ReadFile(directory + "result.txt"), std::string("notes\r\ncaf\xe9\r\n"));
  QCOMPARE(form.Labelstat->text(), QStringLiteral("Search is finished"));
  QVERIFY(shell_.opened.empty());
}

void WindowTest::InputDuringASearchIsDroppedAndTheSearchRunsOnce() {
  FedPipe input(Folder() + "input.fifo");
  const std::string second = Folder() + "second.txt";
  WriteFile(second, "C:\\data\\second.txt\r\n");
  const std::string result = Folder() + "out.txt";
  TForm1& form = Form();
  form::SetTextBytes(*form.Edit1, input.Path());
  form::SetTextBytes(*form.Edit2, result);
  form.Edit3->setText(QStringLiteral("C:\\data\\/*\\.txt"));

  Arrival arrival;
  bool posted = false;
  bool sawBusyCursor = false;
  bool sawPressed = false;
  QString liveStatus;
  EveryTurn duringTheSearch([&] {
    if (!posted && form.Labelstat->text().startsWith(QStringLiteral("Found: "))) {
      liveStatus = form.Labelstat->text();
      // A second search, by mouse and by keys; one that got through would read the other file.
      PostClick(form.Buttonok);
      PostKey(form.Buttonok, Qt::Key_Space);
      PostKey(form.Buttonok, Qt::Key_Return);
      QCoreApplication::postEvent(&arrival, new QEvent(QEvent::User));
      form::SetTextBytes(*form.Edit1, second);
      // Not input at all: assistive technology's press ends in such a call.
      form.Buttonok->click();
      posted = true;
    }
    const QCursor* cursor = QApplication::overrideCursor();
    if (cursor != nullptr && cursor->shape() == Qt::WaitCursor) sawBusyCursor = true;
    if (form.Buttonok->isDown()) sawPressed = true;
    if (arrival.arrived && sawBusyCursor && sawPressed) input.Close();
  });
  input.Start("C:\\data\\n.txt\r\n");
  QTest::mouseClick(form.Buttonok, Qt::LeftButton);
  input.Finish();
  // Whatever was still kept for later would arrive now.
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();

  QCOMPARE(liveStatus, QStringLiteral("Found: C:\\data\\n.txt"));
  QVERIFY(arrival.arrived);
  QVERIFY(sawBusyCursor);
  QVERIFY(sawPressed);
  QCOMPARE(ReadFile(result), Repeated("n\r\n", input.LinesWritten()));
  QCOMPARE(form.Labelstat->text(), QStringLiteral("Search is finished"));
  QCOMPARE(QApplication::overrideCursor(), nullptr);
  QVERIFY(!form.Buttonok->isDown());
}

// The two rows pair the two ways of stopping with the two ways of writing, so each way occurs
// once.
void WindowTest::StoppingASearch_data() {
  QTest::addColumn<bool>("closing");
  QTest::addColumn<bool>("rewrite");
  QTest::newRow("Escape, rewriting the result") << false << true;
  QTest::newRow("closing the window, appending to the result") << true << false;
}

void WindowTest::StoppingASearch() {
  QFETCH(bool, closing);
  QFETCH(bool, rewrite);
  FedPipe input(Folder() + "input.fifo");
  const std::string result = Folder() + "out.txt";
  const std::string before = "kept\r\nas it was\r\n";
  WriteFile(result, before);
  TForm1& form = Form();
  form::SetTextBytes(*form.Edit1, input.Path());
  form::SetTextBytes(*form.Edit2, result);
  if (rewrite) QTest::mouseClick(form.CheckBox2, Qt::LeftButton);

  bool stopped = false;
  std::vector<ShownBox> shown;
  int exitCode = -1;
  {
    BoxWatcher watcher;
    EveryTurn duringTheSearch([&] {
      if (stopped || !form.Labelstat->text().startsWith(QStringLiteral("Found: "))) return;
      stopped = true;
      if (closing) {
        form.close();
      } else {
        PostKey(form.Buttonok, Qt::Key_Escape);
      }
    });
    input.Start("line\r\n");
    // The program's own message loop: closing its only window must end it.
    QTimer::singleShot(0, &form, [&] {
      QTest::mouseClick(form.Buttonok, Qt::LeftButton);
      if (!closing) QCoreApplication::exit(0);
    });
    QTimer stuck;
    stuck.setSingleShot(true);
    QObject::connect(&stuck, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    stuck.start(60000);
    exitCode = QApplication::exec();
    shown = watcher.shown;
  }
  input.Finish();

  QCOMPARE(exitCode, 0);
  QVERIFY(stopped);
  QCOMPARE(ReadFile(result), before);
  QCOMPARE(form.Labelstat->text(), QString());
  QCOMPARE(shown.size(), std::size_t{0});
  QCOMPARE(QApplication::overrideCursor(), nullptr);
  QCOMPARE(form.isVisible(), !closing);
}

// Keys and modifiers travel as int, a type that Qt Test columns take without registration. The
// keypad's Enter is a key of its own and comes with the keypad modifier.
void WindowTest::KeysPressTheFocusedButton_data() {
  QTest::addColumn<int>("key");
  QTest::addColumn<int>("modifiers");
  QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier);
  QTest::newRow("Enter on the keypad") << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
  QTest::newRow("Space") << int(Qt::Key_Space) << int(Qt::NoModifier);
}

void WindowTest::KeysPressTheFocusedButton() {
  QFETCH(int, key);
  QFETCH(int, modifiers);
  // Input and result are this same file and rewriting is off, so one search adds the line once.
  // Two searches would leave four lines and none would leave one.
  WriteFile(Folder() + "result.txt", "a\r\n");
  TForm1& form = Form();
  QCOMPARE(QApplication::focusWidget(), form.Buttonok);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
  QCOMPARE(ReadFile(Folder() + "result.txt"), std::string("a\r\na\r\n"));
  QCOMPARE(form.Labelstat->text(), QStringLiteral("Search is finished"));
}

// The window starts with the focus on Buttonok, so a picture of it then and one after the focus
// has moved must differ by the frame.
void WindowTest::SearchShowsItsFocusFrameAtStart() {
  TForm1& form = Form();
  const QImage focused = form.Buttonok->grab().toImage();
  form.Edit3->setFocus();
  const QImage unfocused = form.Buttonok->grab().toImage();
  QVERIFY(focused != unfocused);
}

// The points count from the top left corner of the box itself and lie far to the right of its
// check mark.
void WindowTest::ClickAnywhereInABox_data() {
  QTest::addColumn<QString>("box");
  QTest::addColumn<QPoint>("point");
  QTest::newRow("CheckBox2 at x = 125") << "CheckBox2" << QPoint(125, 7);
  QTest::newRow("CheckBox3 at its right edge") << "CheckBox3" << QPoint(111, 7);
}

void WindowTest::ClickAnywhereInABox() {
  QFETCH(QString, box);
  QFETCH(QPoint, point);
  TForm1& form = Form();
  auto* button = form.findChild<QAbstractButton*>(box);
  QVERIFY(button != nullptr);
  // Makes sure that the click is what checks the box.
  QVERIFY(!button->isChecked());
  QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, point);
  QVERIFY(button->isChecked());
}

// A dropped file gives its path with the escapes decoded to raw bytes: %20 becomes a blank and %E9
// the single byte e9, which is not UTF-8 by itself. Text that names no file goes in as it is, even
// with characters that typing would drop.
void WindowTest::DroppingOnAPathField_data() {
  QTest::addColumn<QString>("field");
  QTest::addColumn<QString>("format");
  QTest::addColumn<QByteArray>("dragged");
  QTest::addColumn<bool>("accepted");
  QTest::addColumn<QByteArray>("expected");
  QTest::newRow("a file list, with a blank and a byte that is not UTF-8")
      << "Edit1"
      << "text/uri-list" << QByteArray("file:///srv/my%20files/caf%E9.txt\r\n") << true
      << QByteArray("/srv/my files/caf\xe9.txt");
  QTest::newRow("file: text ending in CR LF")
      << "Edit2"
      << "text/plain" << QByteArray("file:///srv/my%20files/notes.txt\r\n") << true
      << QByteArray("/srv/my files/notes.txt");
  QTest::newRow("a list naming no local file is refused")
      << "Edit1"
      << "text/uri-list" << QByteArray("https://example.org/a.txt\r\n") << false << QByteArray();
  QTest::newRow("other text is inserted, unfiltered")
      << "Edit2"
      << "text/plain" << QByteArray("a<b>?") << true << QByteArray("a<b>?");
}

void WindowTest::DroppingOnAPathField() {
  QFETCH(QString, field);
  QFETCH(QString, format);
  QFETCH(QByteArray, dragged);
  QFETCH(bool, accepted);
  QFETCH(QByteArray, expected);
  auto* edit = Form().findChild<QLineEdit*>(field);
  QVERIFY(edit != nullptr);
  edit->clear();
  QMimeData data;
  data.setData(format, dragged);
  const QPoint point = edit->rect().center();
  const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
  QDragEnterEvent enter(point, offered, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(edit, &enter);
  QCOMPARE(enter.isAccepted(), accepted);
  if (!accepted) return;
  QDropEvent drop(QPointF(point), offered, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(edit, &drop);
  QVERIFY(drop.isAccepted());
  QCOMPARE(QByteArray::fromStdString(form::TextBytes(*edit)), expected);
}

// A host counts as local when it is empty, localhost or the name passed in, here "here.example".
// Any other host makes the entry no local file.
void WindowTest::LocalPathOfUriList_data() {
  QTest::addColumn<QByteArray>("list");
  QTest::addColumn<bool>("local");
  QTest::addColumn<QByteArray>("expected");
  QTest::newRow("no host") << QByteArray("file:///a/b.txt") << true << QByteArray("/a/b.txt");
  QTest::newRow("localhost") << QByteArray("file://localhost/a%2Fb") << true << QByteArray("/a/b");
  QTest::newRow("this machine") << QByteArray("file://here.example/a") << true << QByteArray("/a");
  QTest::newRow("another machine") << QByteArray("file://elsewhere/a") << false << QByteArray();
  // The scheme is matched in either case. The query and fragment are cut off before the escapes
  // are decoded, so the %3f stays in the path as a question mark: /a%3fb?q#f gives /a?b.
  QTest::newRow("no authority") << QByteArray("FILE:/a%3fb?q#f") << true << QByteArray("/a?b");
  // Comments and other schemes are passed over, and the first local file wins: /z, not /w.
  QTest::newRow("comments and web addresses first")
      << QByteArray("# dragged\r\nhttp://x/y\r\nfile:///z\r\nfile:///w\r\n") << true
      << QByteArray("/z");
  QTest::newRow("a broken escape stays as it is")
      << QByteArray("file:///50%zz%4") << true << QByteArray("/50%zz%4");
  // A path ends at its first NUL byte for the system, so a decoded one would name another file, /a
  // in this case.
  QTest::newRow("a NUL byte names no file") << QByteArray("file:///a%00b") << false << QByteArray();
  QTest::newRow("a relative path") << QByteArray("file:a.txt") << false << QByteArray();
  QTest::newRow("nothing") << QByteArray("\r\n") << false << QByteArray();
}

void WindowTest::LocalPathOfUriList() {
  QFETCH(QByteArray, list);
  QFETCH(bool, local);
  QFETCH(QByteArray, expected);
  const std::optional<std::string> path =
      form::LocalPathOfUriList(list.toStdString(), "here.example");
  QCOMPARE(path.has_value(), local);
  if (local) QCOMPARE(QByteArray::fromStdString(*path), expected);
}

void WindowTest::LanguageIniInAWindowsCodePage() {
  // "Поиск", "Сохранить в:" and "Нет файла" in Windows-1251, as a Russian user's editor saves them.
  WriteFile(Folder() + "language.ini",
            "[language]\r\nlang=rus\r\nVobtok=\xcf\xee\xe8\xf1\xea\r\n"
            "Volb2=\xd1\xee\xf5\xf0\xe0\xed\xe8\xf2\xfc \xe2:\r\nVores4=\xcd\xe5\xf2 "
            "\xf4\xe0\xe9\xeb\xe0\r\n");
  TForm1& form = Form();
  QCOMPARE(form.Buttonok->text(), QStringLiteral("Поиск"));
  QCOMPARE(form.Label2->text(), QStringLiteral("Сохранить в:"));
  QCOMPARE(form.Label1->text(), QStringLiteral("Name for searching strings:"));
  form::SetTextBytes(*form.Edit1, Folder() + "missing.txt");
  QTest::mouseClick(form.Buttonok, Qt::LeftButton);
  QCOMPARE(form.Labelstat->text(), QStringLiteral("Нет файла"));
}

void WindowTest::StatusLineShowsAWindowsCodePageLine_data() {
  QTest::addColumn<QByteArray>("translation");
  QTest::addColumn<QByteArray>("line");
  QTest::addColumn<QString>("shown");
  // "строка" in Windows-1251, and "Grüße" in Windows-1252.
  QTest::newRow("Windows-1251 with rus")
      << QByteArray("[language]\nlang=rus\nVores1=\"Найдено: \"\n")
      << QByteArray("\xf1\xf2\xf0\xee\xea\xe0\r\n") << QStringLiteral("Найдено: строка");
  // The e is written \x65 because a hex escape takes in every hex digit that follows it: \xdfe
  // would be a single escape.
  QTest::newRow("Windows-1252 without a language")
      << QByteArray() << QByteArray("Gr\xfc\xdf\x65\r\n") << QStringLiteral("Found: Grüße");
  // The line is valid UTF-8 and is shown as such although lang is rus: validity counts before the
  // language here too.
  QTest::newRow("UTF-8 with rus") << QByteArray("[language]\nlang=rus\n")
                                  << QByteArray("строка\r\n") << QStringLiteral("Found: строка");
}

void WindowTest::StatusLineShowsAWindowsCodePageLine() {
  QFETCH(QByteArray, translation);
  QFETCH(QByteArray, line);
  QFETCH(QString, shown);
  if (!translation.isEmpty()) WriteFile(Folder() + "language.ini", translation.toStdString());
  FedPipe input(Folder() + "input.fifo");
  TForm1& form = Form();
  form::SetTextBytes(*form.Edit1, input.Path());
  form::SetTextBytes(*form.Edit2, Folder() + "out.txt");
  QString liveStatus;
  EveryTurn duringTheSearch([&] {
    if (liveStatus.isEmpty() && form.Labelstat->text() != QString() &&
        form.Labelstat->text() != form.statusMessages.finished.c_str()) {
      liveStatus = form.Labelstat->text();
      input.Close();
    }
  });
  input.Start(line.toStdString());
  QTest::mouseClick(form.Buttonok, Qt::LeftButton);
  input.Finish();
  QCOMPARE(liveStatus, shown);
}

// Edit4 and Edit5 give assistive technology a name taken from texts the window already has: Volb3
// for the first and VoChb1 for the second.
void WindowTest::SmallFieldsAreNamedInTheInterfaceLanguage() {
  struct Case {
    const char* name;
    const char* file;  // nullptr: no "language.ini"
    QString delimiter, marker;
  };
  const Case cases[] = {
      {"no file", nullptr, QStringLiteral("String for read:"), QStringLiteral("Number lines as:")},
      {"Russian", "[language]\nlang=rus\nVolb3=Строка для чтения:\nVoChb1=Нумеровать как:\n",
       QStringLiteral("Строка для чтения:"), QStringLiteral("Нумеровать как:")},
  };
  for (const Case& c : cases) {
    // All rows run within one test and share its folder, so the file of the row before has to go.
    std::filesystem::remove(Folder() + "language.ini");
    if (c.file != nullptr) WriteFile(Folder() + "language.ini", c.file);
    TForm1& form = Form();
    QCOMPARE(form.Edit4->accessibleName(), c.delimiter);
    QCOMPARE(form.Edit5->accessibleName(), c.marker);
  }
}

// The window keeps its designed place if it fits there. Otherwise it moves left and up just as far
// as needed, and where it is larger than the screen its top left corner stays in view.
void WindowTest::WindowIsKeptOnTheScreen() {
  // Run at scale 1, where the designed place fits, and by window_on_a_small_screen at a scale
  // that leaves the screen narrower than the window.
  TForm1& form = Form();
  const QRect room = form.screen()->availableGeometry();
  const QRect frame = form.frameGeometry();
  const QRect designed(QPoint(292, 121), frame.size());
  if (room.contains(designed)) {
    QCOMPARE(frame.topLeft(), designed.topLeft());
    return;
  }
  // QRect::right() is the last column inside, hence the 1. On a screen from 0 to 799 a frame 600
  // wide gives 799 + 1 - 600 = 200, which is less than 292 and so becomes the left edge.
  const int left = frame.width() > room.width() ? room.left() : room.right() + 1 - frame.width();
  const int top = frame.height() > room.height()
                      ? room.top()
                      : std::min(121, room.bottom() + 1 - frame.height());
  // The outer maximum matters on a screen whose available area starts to the right of 292.
  QCOMPARE(frame.topLeft(), QPoint(std::max(room.left(), std::min(292, left)), top));
  QVERIFY(frame.left() >= room.left() && frame.top() >= room.top());
}

void WindowTest::ToolkitTextsFollowARussianLanguageIni() {
  // The fields' context menu; Qt's Russian keeps "OK" as it is.
  const auto copy = [] { return QCoreApplication::translate("QLineEdit", "&Copy"); };
  WriteFile(Folder() + "language.ini", "[language]\nlang=rus\n");
  // Called for its effect on the application: making the window is what installs or removes the
  // translation.
  Form();
  // The text stays English both when the translation is absent and when it was not loaded, so this
  // case is skipped rather than failed.
  if (copy() == QStringLiteral("&Copy")) {
    QSKIP("Qt's Russian translation (qt6-translations-l10n) is not installed");
  }
  QCOMPARE(copy(), QStringLiteral("&Копировать"));
  // Another start without the file speaks English again.
  std::filesystem::remove(Folder() + "language.ini");
  Form();
  QCOMPARE(copy(), QStringLiteral("&Copy"));
}

void WindowTest::AssistiveTechnologySeesTheWindow() {
  WriteFile(Folder() + "Kolvane.exe", "#!/bin/sh\n");
  TForm1& form = Form();

  QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&form);
  QVERIFY(window != nullptr);
  QCOMPARE(window->role(), QAccessible::Window);

  QAccessibleInterface* status = QAccessible::queryAccessibleInterface(form.Labelstat);
  QVERIFY(status != nullptr);
  QCOMPARE(status->role(), QAccessible::StatusBar);
  form::SetTextBytes(*form.Edit1, Folder() + "missing.txt");
  QTest::mouseClick(form.Buttonok, Qt::LeftButton);
  QCOMPARE(status->text(QAccessible::Name), QStringLiteral("0 string found"));

  QAccessibleInterface* picture = QAccessible::queryAccessibleInterface(form.Image1);
  QVERIFY(picture != nullptr);
  QCOMPARE(picture->role(), QAccessible::Button);
  QCOMPARE(picture->text(QAccessible::Name), QStringLiteral("Start Tamberlit"));
  QAccessibleActionInterface* actions = picture->actionInterface();
  QVERIFY(actions != nullptr);
  QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
  actions->doAction(QAccessibleActionInterface::pressAction());
  QTRY_COMPARE(shell_.started, std::vector<std::string>{Folder() + "Kolvane.exe"});
}

void WindowTest::FailingRunShowsOneErrorBoxAndTheWindowGoesOn() {
  WriteFile(Folder() + "input.txt", "line\r\n");
  TForm1& form = Form();
  form.Edit1->setText(Text(Folder() + "input.txt"));
  // The result path is the folder itself, which cannot be opened for writing, so the run fails
  // with the error expected below.
  form.Edit2->setText(Text(Folder()));
  std::vector<ShownBox> shown;
  {
    // Must exist before the click, which does not return until the box is closed.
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
  // The same window searches again with a usable path: the failure must leave no state behind that
  // blocks the next run.
  form.Edit2->setText(Text(Folder() + "output.txt"));
  QTest::mouseClick(form.Buttonok, Qt::LeftButton);
  QCOMPARE(ReadFile(Folder() + "output.txt"), std::string("line\r\n"));
  QCOMPARE(form.Labelstat->text(), QStringLiteral("Search is finished"));
}

void WindowTest::PictureDoesNothingWithoutTheSiblingTool() {
  TForm1& form = Form();
  // Closes a box that should not appear, so that the check below reports it instead of the click
  // waiting for ever.
  BoxWatcher watcher;
  QTest::mouseClick(form.Image1, Qt::LeftButton);
  QVERIFY(watcher.shown.empty());
  QVERIFY(shell_.opened.empty());
  QVERIFY(shell_.started.empty());
  QCOMPARE(form.Labelstat->text(), QString());
}

void WindowTest::PictureStartsTheSiblingTool() {
  // How the shell starts it, a program or not, is the platform's (desktop_shell_test).
  WriteFile(Folder() + "Kolvane.exe", "#!/bin/sh\n");
  TForm1& form = Form();
  QTest::mouseClick(form.Image1, Qt::LeftButton);
  // The recording shell runs nothing, so the check is on the exact path and on a single request.
  QCOMPARE(shell_.started, std::vector<std::string>{Folder() + "Kolvane.exe"});
  QVERIFY(shell_.opened.empty());
}

void WindowTest::EveryCaptionFitsItsBox_data() {
  QTest::addColumn<QString>("translation");
  QTest::newRow("the defaults") << QString();
  QTest::newRow("Russian") << QStringLiteral(VOT_SOURCE_DIR "/translations/ru/language.ini");
}

// Collects every caption that is too large before failing, so that one run names them all with the
// room they need and have.
void WindowTest::EveryCaptionFitsItsBox() {
  QFETCH(QString, translation);
  if (!translation.isEmpty()) {
    // Before Form(), which reads the file while making the window.
    std::filesystem::copy_file(translation.toStdString(), Folder() + "language.ini");
  }
  TForm1& form = Form();
  QStringList clipped;
  const auto checkLabel = [&clipped](QLabel* label) {
    const QFontMetrics metrics(label->font());
    // Measures the text wrapped to the label's width. A single word wider than that cannot be
    // wrapped and makes the rectangle wider than the label, so the width is checked as well as the
    // height.
    const QRect needed =
        metrics.boundingRect(QRect(QPoint(0, 0), label->size()),
                             int(label->alignment()) | Qt::TextWordWrap, label->text());
    if (needed.width() > label->width() || needed.height() > label->height()) {
      clipped << QStringLiteral("%1 needs %2x%3 for \"%4\"")
                     .arg(label->objectName())
                     .arg(needed.width())
                     .arg(needed.height())
                     .arg(label->text());
    }
  };
  for (auto* label : form.findChildren<QLabel*>()) checkLabel(label);
  // The status line's own texts, as a search shows them.
  for (const std::string* message :
       {&form.statusMessages.finished, &form.statusMessages.noneFound}) {
    // Set by hand, as these messages are not on the label until a search ends, and the loop above
    // has measured it as it stands at the start.
    form.Labelstat->setText(Text(*message));
    checkLabel(form.Labelstat);
  }
  for (auto* button : form.findChildren<QAbstractButton*>()) {
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    // The contents rectangle leaves out the check mark or the radio circle, so each kind of button
    // has to be asked for its own.
    const QStyle::SubElement contents =
        qobject_cast<QCheckBox*>(button)      ? QStyle::SE_CheckBoxContents
        : qobject_cast<QRadioButton*>(button) ? QStyle::SE_RadioButtonContents
                                              : QStyle::SE_PushButtonContents;
    const QRect room = button->style()->subElementRect(contents, &option, button);
    const QFontMetrics metrics(button->font());
    // Button captions do not wrap, so one line must hold the whole text.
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
  // Edit1 and Edit2 are left out: they hold paths whose length depends on the temporary folder.
  for (QLineEdit* edit : {form.Edit3, form.Edit4, form.Edit5}) {
    QStyleOptionFrame option;
    option.initFrom(edit);
    // initFrom() does not fill in the frame's width. Without it the style would give back more
    // room than the field has.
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
  // The font's name goes into the message because the same caption can fit in one font and not in
  // another.
  QVERIFY2(clipped.isEmpty(),
           qPrintable(QFontInfo(form.font()).family() + ": " + clipped.join("; ")));
}

int main(int argc, char** argv) {
  // A feeder whose reader stopped the search sees EPIPE rather than dying of SIGPIPE.
  std::signal(SIGPIPE, SIG_IGN);
  form::Application application(argc, argv);
  form::Application::SetTitle(QString::fromUtf8(kApplicationTitle));
  WindowTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "window_test.moc"
