// The form without a window: its handlers run over a view that keeps each control's text, check
// and enabled state in memory, with its program directory in a temporary folder. Start-up texts
// in each encoding, the numbering switch, Search end to end with its one-run-at-a-time guard, the
// status line's characters, the picture, the key filter, captions and the error report's text.
#include "form/form.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "form/caption.h"
#include "form/control_table.h"
#include "form/error_report.h"
#include "form/key_filter.h"
#include "form/live_run.h"
#include "form/placement.h"
#include "form/status_text.h"
#include "ports/io_error.h"
#include "support/files.h"
#include "support/temp_folder.h"
#include "support/test_ports.h"
#include "texts/text_encoding.h"

namespace {

using support::ReadFile;
using support::WriteFile;

using form::ControlId;
using texts::TextEncoding;

// The defaults matter only for a control the table does not list: SetText and SetEnabled below
// reach the map with operator[], which would add such a control unchecked and enabled.
struct ControlState {
  std::string text;
  bool checked = false;
  bool enabled = true;
};

// Keeps every text in the order it came, repeats included, so a test can check how often a line
// was shown as well as what it said last. Each text is copied, because the view passed in need not
// outlive the call.
class RecordingStatusLine final : public ports::StatusLine {
 public:
  void SetText(std::string_view text) override { texts.emplace_back(text); }
  std::vector<std::string> texts;
};

// The controls as the table starts them; a run writes its status into `statusTexts`.
class MemoryView final : public form::FormView {
 public:
  MemoryView() {
    // Copying the table gives each test the state the form's own table prescribes, so a default
    // that changes there changes here as well.
    for (const form::Control& control : form::kControls) {
      ControlState& state = controls[control.id];
      state.text = std::string(control.text);
      state.checked = control.checked == form::Checked::kYes;
      state.enabled = control.enabled == form::Enabled::kYes;
    }
  }

  // Reading uses at(), which throws for a control the table does not list, so a wrong id fails the
  // test instead of reading as an empty text.
  std::string Text(ControlId control) const override { return controls.at(control).text; }
  void SetText(ControlId control, std::string_view utf8) override {
    controls[control].text = std::string(utf8);
  }
  bool IsChecked(ControlId control) const override { return controls.at(control).checked; }
  void SetEnabled(ControlId control, bool enabled) override { controls[control].enabled = enabled; }
  void PumpEvents(form::RunControl& run) override {
    // Counted before the hook runs, so the count includes a pump whose hook calls back into the
    // form. With no hook set, a pump does nothing but count.
    ++pumps;
    if (duringPump) duringPump(run);
  }
  void ShowBusy(bool busy) override { events.push_back(busy ? "busy" : "not busy"); }
  void ShowStatus(std::string_view utf8) override {
    // The text goes to two lists: status.texts for checks on the texts alone, and events for their
    // order among busy and close.
    status.SetText(utf8);
    events.push_back("status " + std::string(utf8));
  }
  // Only records the wish. Nothing is destroyed, so a test can go on using the form and the view
  // after a close.
  void CloseLater() override { events.emplace_back("close"); }

  std::map<ControlId, ControlState> controls;
  RecordingStatusLine status;
  // What the run showed and asked of the window, in order.
  std::vector<std::string> events;
  // Stands in for the user's input during a run. Tests set it to lambdas that refer to their local
  // form, so it must not be called once that form is gone.
  std::function<void(form::RunControl& run)> duringPump;
  int pumps = 0;
};

// Time that passes only when a test says so.
class FakeClock final : public ports::Clock {
 public:
  std::chrono::steady_clock::time_point Now() const override { return now; }
  void Advance(std::chrono::milliseconds by) { now += by; }
  // Starts an hour after the clock's epoch, so a default time point, which is the epoch itself,
  // already lies far in the past.
  std::chrono::steady_clock::time_point now{std::chrono::hours(1)};
};

class FormTest : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = support::MakeTempFolder("form");
    // Ends in a slash because the tests, and the paths they expect from the form, join file names
    // to it directly.
    directory_ = folder_.string() + "/";
  }
  // Runs after the test body, when the Form each test builds as a local has already been
  // destroyed.
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::filesystem::path folder_;
  std::string directory_;
  MemoryView view_;
  support::RecordingShell shell_;
};

TEST_F(FormTest, FormCreateSetsTheDefaultTextsAndBothPaths) {
  form::Form form(view_, directory_, shell_);
  form.FormCreate();
  // Both path fields start with the same result.txt. The credit in Label4 arrives with a single \n
  // as its break and with && still doubled, since turning && into one & belongs to drawing the
  // caption.
  const std::map<ControlId, std::string> expected = {
      {ControlId::Label1, "Name for searching strings:"},
      {ControlId::Label2, "Save in:"},
      {ControlId::Label3, "String for read:"},
      {ControlId::Label4, "Quorran-programs\n&& Pelomir labs"},
      {ControlId::Buttonok, "Search"},
      {ControlId::CheckBox1, "Number lines as:"},
      {ControlId::CheckBox2, "Rewrite result file"},
      {ControlId::CheckBox3, "Show result file"},
      {ControlId::Edit1, directory_ + "result.txt"},
      {ControlId::Edit2, directory_ + "result.txt"},
      {ControlId::Edit3, "/*\\"},
      {ControlId::Edit4, "/*\\"},
      {ControlId::Edit5, "%n"},
  };
  for (const auto& [control, text] : expected) {
    // Names the control in a failure message; the loop's line number alone would not tell which of
    // the thirteen it was.
    SCOPED_TRACE(std::string(form::ControlOf(control).name));
    EXPECT_EQ(view_.Text(control), text);
  }
  EXPECT_EQ(form.statusMessages.found, "Found: ");
  EXPECT_EQ(form.statusMessages.noneFound, "0 string found");
  EXPECT_EQ(form.message5, "");
}

TEST_F(FormTest, APathTheProgramIsStartedWithIsTheInputOnly) {
  form::Form form(view_, directory_, shell_);
  form.FormCreate();
  // The lone byte e9 is not valid UTF-8. The path must reach the field byte for byte, because a
  // converted name could point to another file.
  form.OpenFile("/home/user/notes \xe9.txt");
  EXPECT_EQ(view_.Text(ControlId::Edit1), "/home/user/notes \xe9.txt");
  EXPECT_EQ(view_.Text(ControlId::Edit2), directory_ + "result.txt");
}

TEST_F(FormTest, LanguageIniInEachEncodingReachesTheViewAsUtf8) {
  struct Case {
    const char* name;
    std::string file;
    std::string button, label2, noneFound;
  };
  // The first two cases both say lang=rus yet differ in encoding, so the language alone cannot
  // decide how the bytes are read: valid UTF-8 stays as it is, and only other bytes follow the
  // language. In the German case the c is written \x63 because a plain c is a hex digit and would
  // be taken into the \xfc escape before it.
  const Case cases[] = {
      {"UTF-8", "[language]\r\nlang=rus\r\nVobtok=Поиск\r\nVolb2=Сохранить в:\r\nVores4=Нет\r\n",
       "Поиск", "Сохранить в:", "Нет"},
      {"Windows-1251 with rus",
       "[language]\r\nlang=rus\r\nVobtok=\xcf\xee\xe8\xf1\xea\r\nVolb2=\xd1\xee\xf5\xf0\xe0\xed\xe8"
       "\xf2\xfc \xe2:\r\nVores4=\xcd\xe5\xf2\r\n",
       "Поиск", "Сохранить в:", "Нет"},
      {"Windows-1252, read in the system's code page",
       "[language]\r\nlang=deu\r\nVobtok=S\xfc\x63he\r\nVolb2=F\xfcr:\r\nVores4=Nichts\r\n",
       "Süche", "Für:", "Nichts"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case replaces the file of the one before, and a new Form then reads it into the same
    // view, so a text left over from an earlier case would show up as a mismatch.
    WriteFile(folder_ / "language.ini", c.file);
    form::Form form(view_, directory_, shell_);
    form.FormCreate();
    EXPECT_EQ(view_.Text(ControlId::Buttonok), c.button);
    EXPECT_EQ(view_.Text(ControlId::Label2), c.label2);
    // No case gives a text for this label, so a key absent from the file must leave the built-in
    // text standing.
    EXPECT_EQ(view_.Text(ControlId::Label1), "Name for searching strings:");
    EXPECT_EQ(form.statusMessages.noneFound, c.noneFound);
  }
}

TEST_F(FormTest, NumberingSwitchEnablesItsChoicesAndKeepsThem) {
  form::Form form(view_, directory_, shell_);
  form.FormCreate();
  // Switching on and off twice shows that turning the choices off does not lose them: the second
  // round must find the same radio button and the same format.
  for (bool on : {true, false, true, false}) {
    SCOPED_TRACE(on ? "on" : "off");
    // The memory view does not toggle a box when clicked, so the test sets the check first and
    // then calls the handler, which reads it.
    view_.controls[ControlId::CheckBox1].checked = on;
    form.CheckBox1Click();
    for (ControlId choice : {ControlId::RadioButton1, ControlId::RadioButton2, ControlId::Edit5}) {
      EXPECT_EQ(view_.controls[choice].enabled, on);
    }
    EXPECT_TRUE(view_.controls[ControlId::RadioButton1].checked);
    EXPECT_EQ(view_.Text(ControlId::Edit5), "%n");
  }
}

TEST_F(FormTest, SearchRunsOnTheViewsValuesOnceAtATime) {
  WriteFile(folder_ / "in.txt", "map(a)\r\nx map(b) y\n");
  form::Form form(view_, directory_, shell_);
  form.FormCreate();
  view_.SetText(ControlId::Edit1, directory_ + "in.txt");
  view_.SetText(ControlId::Edit2, directory_ + "out.txt");
  // The template takes what stands between "map(" and ")": a from the first line and b from the
  // middle of the second. Both results end in CR LF, although the second input line ends in a bare
  // LF.
  view_.SetText(ControlId::Edit3, "map(/*\\)");
  view_.controls[ControlId::CheckBox3].checked = true;
  // A press that arrives while the run is on, as from the event loop the run keeps turning.
  view_.duringPump = [&](form::RunControl&) { form.ButtonokClick(); };
  form.ButtonokClick();
  // Without a pump the second press would never have happened, and the checks below would pass
  // without testing the guard.
  EXPECT_GT(view_.pumps, 0);
  EXPECT_EQ(ReadFile(folder_ / "out.txt"), "a\r\nb\r\n");
  ASSERT_FALSE(view_.status.texts.empty());
  EXPECT_EQ(view_.status.texts.back(), "Search is finished");
  // Exactly one opening: had the nested press started a run of its own, the result would have been
  // opened again.
  EXPECT_EQ(shell_.opened, std::vector<std::string>{directory_ + "out.txt"});
  // The guard is down again once the run is over.
  view_.duringPump = nullptr;
  // With the hook gone this press starts one ordinary run, so the count of openings goes from one
  // to two. A guard left up would keep it at one.
  form.ButtonokClick();
  EXPECT_EQ(shell_.opened.size(), 2u);
}

TEST_F(FormTest, ClosingDuringARunStopsItAndClosesTheWindowAfterwards) {
  const std::string before = "kept\r\n";
  WriteFile(folder_ / "in.txt", "map(a)\r\n");
  WriteFile(folder_ / "out.txt", before);
  form::Form form(view_, directory_, shell_);
  form.FormCreate();
  view_.SetText(ControlId::Edit1, directory_ + "in.txt");
  view_.SetText(ControlId::Edit2, directory_ + "out.txt");
  view_.SetText(ControlId::Edit3, "map(/*\\)");
  // Turns on rewriting, the mode in which a finished run would replace the old text; this is what
  // makes the check of the kept file below meaningful.
  view_.controls[ControlId::CheckBox2].checked = true;
  // With no run on, the window may close at once.
  EXPECT_TRUE(form.FormCloseQuery());
  std::vector<bool> mayClose;
  // On each pump the user tries to close again. The form must refuse every time, and the view must
  // not be told to close while the run is still on the stack.
  view_.duringPump = [&](form::RunControl&) {
    mayClose.push_back(form.FormCloseQuery());
    EXPECT_TRUE(std::find(view_.events.begin(), view_.events.end(), "close") == view_.events.end());
  };
  form.ButtonokClick();
  // An empty list would equal the empty list built on the next line, so at least one refusal is
  // required first.
  ASSERT_FALSE(mayClose.empty());
  EXPECT_EQ(mayClose, std::vector<bool>(mayClose.size(), false));
  ASSERT_FALSE(view_.events.empty());
  EXPECT_EQ(view_.events.back(), "close");
  // A stopped run leaves the result as it was.
  EXPECT_EQ(ReadFile(folder_ / "out.txt"), before);
  view_.duringPump = nullptr;
  EXPECT_TRUE(form.FormCloseQuery());
}

// The live run over a clock that moves only when told: how soon the window shows the run busy,
// how the status line is paced, and what Escape and closing do.
class LiveRunTest : public testing::Test {
 protected:
  MemoryView window_;
  FakeClock clock_;
};

TEST_F(LiveRunTest, BusyShowsOnlyOnceTheRunIsNoticeable) {
  struct Case {
    const char* name;
    std::vector<int> steps;  // milliseconds before each KeepGoing
    std::vector<std::string> events;
  };
  // The first case ends at 10 + 40 + 49 = 99 ms and must show nothing. The second reaches 50 + 49
  // + 1 = 100 ms at its third step, and the further 200 ms must not report busy a second time.
  const Case cases[] = {
      {"a short run passes unseen", {10, 40, 49}, {}},
      {"busy at the step that reaches the delay, off at the end",
       {50, 49, 1, 200},
       {"busy", "not busy"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    window_.events.clear();
    {
      // The run lives in a block of its own because its destructor does part of the work: it takes
      // the busy sign down, shows a text still held back and passes on a wish to close. Events are
      // compared after the block for that reason.
      form::LiveRun run(window_, clock_);
      for (int step : c.steps) {
        clock_.Advance(std::chrono::milliseconds(step));
        EXPECT_TRUE(run.KeepGoing());
      }
    }
    EXPECT_EQ(window_.events, c.events);
  }
}

TEST_F(LiveRunTest, StatusTextsAreShownAtMostOncePerPaceTheLatestLast) {
  {
    form::LiveRun run(window_, clock_);
    // The trace in milliseconds: first is shown at 0; at 10 second is held and third replaces it;
    // at 249 it is too early, and at 250 third is due. Fourth comes at that same moment and is
    // held, then replaced at 500 by fifth, which is due and shown. Last is held until the run's
    // destructor shows it.
    run.SetText("first");
    clock_.Advance(std::chrono::milliseconds(10));
    run.SetText("second");
    run.SetText("third");
    // The run writes for long without a word: the held text comes at the next step after its turn.
    clock_.Advance(std::chrono::milliseconds(239));
    EXPECT_TRUE(run.KeepGoing());
    clock_.Advance(std::chrono::milliseconds(1));
    EXPECT_TRUE(run.KeepGoing());
    run.SetText("fourth");
    clock_.Advance(std::chrono::milliseconds(250));
    run.SetText("fifth");
    run.SetText("last");
  }
  EXPECT_EQ(window_.status.texts, (std::vector<std::string>{"first", "third", "fifth", "last"}));
}

TEST_F(LiveRunTest, EscapeStopsAndClosingStopsThenClosesOnceTheRunIsOver) {
  struct Case {
    const char* name;
    // A plain function pointer is enough, since the lambdas below capture nothing and act only on
    // the run handed to them.
    void (*during)(form::RunControl& run);
    bool closes;
  };
  const Case cases[] = {
      {"Escape", [](form::RunControl& run) { run.Stop(); }, false},
      {"a request to close", [](form::RunControl& run) { run.Close(); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    window_.events.clear();
    {
      form::LiveRun run(window_, clock_);
      EXPECT_TRUE(run.KeepGoing());
      window_.duringPump = c.during;
      // The request arrives in the pump made inside this very call, so the answer must be formed
      // after the pump; otherwise the run would go one step too far.
      EXPECT_FALSE(run.KeepGoing());
      EXPECT_TRUE(run.Stopping());
      EXPECT_TRUE(window_.events.empty());
      // The destructor pumps once more, so a hook left in place would repeat the request there and
      // blur which call had caused the close.
      window_.duringPump = nullptr;
    }
    EXPECT_EQ(window_.events,
              c.closes ? std::vector<std::string>{"close"} : std::vector<std::string>{});
  }
}

TEST_F(LiveRunTest, InputAfterTheLastStepIsHandledBeforeTheRunEnds) {
  int pumpsDuringTheRun = 0;
  {
    form::LiveRun run(window_, clock_);
    EXPECT_TRUE(run.KeepGoing());
    // Taken after the last step and before the destructor, so the one extra pump expected below
    // can only be the destructor's.
    pumpsDuringTheRun = window_.pumps;
    // A close asked for after the last step still waits for the run's end.
    window_.duringPump = [](form::RunControl& late) { late.Close(); };
  }
  EXPECT_EQ(window_.pumps, pumpsDuringTheRun + 1);
  EXPECT_EQ(window_.events, std::vector<std::string>{"close"});
}

TEST(PlacementTest, KeepsTheWindowWithinTheRoom) {
  struct Case {
    const char* name;
    form::Place wanted;
    form::Place room;
    form::Point kept;
  };
  // Places read as left, top, width, height. Past the right edge, the left becomes 1024 - 300 =
  // 724; past the bottom, the top becomes 738 - 170 = 568. The room from -1280 is 1280 wide and
  // ends at 0, giving 0 - 300 = -300. For the oversized window the right edge would ask for 1024 -
  // 1200 = -176, so the left and top limits must win over the right and bottom ones.
  const Case cases[] = {
      {"room enough: the designed place", {292, 121, 300, 170}, {0, 0, 1024, 738}, {292, 121}},
      {"past the right edge", {900, 121, 300, 170}, {0, 0, 1024, 738}, {724, 121}},
      {"past the bottom, above a task bar", {292, 700, 300, 170}, {0, 0, 1024, 738}, {292, 568}},
      {"a room that does not start at 0", {0, 0, 300, 170}, {-1280, 40, 1280, 984}, {-300, 40}},
      {"larger than the room: the top left stays in it",
       {292, 121, 1200, 700},
       {0, 0, 1024, 600},
       {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(form::KeepOnScreen(c.wanted, c.room), c.kept);
  }
}

TEST_F(FormTest, StatusLineShowsTheReadPartByTheSameRule) {
  extraction::StatusMessages messages;
  messages.found = "Найдено: ";
  struct Case {
    const char* name;
    TextEncoding fallback;
    std::string written;
    std::string shown;
  };
  // A line can mix encodings: the message is UTF-8 while the part read from a file may not be.
  // Decoding the whole line by the fallback would garble the message, so only the part after it is
  // converted, and only if it is not valid UTF-8 already, as the first case shows with a
  // Windows-1251 fallback.
  const Case cases[] = {
      {"a UTF-8 line", TextEncoding::kWindows1251, "Найдено: строка", "Найдено: строка"},
      {"a Windows-1251 line with rus", TextEncoding::kWindows1251,
       "Найдено: \xf1\xf2\xf0\xee\xea\xe0", "Найдено: строка"},
      {"a Windows-1252 line", TextEncoding::kSystemAnsi, "Найдено: Gr\xfc\xdf", "Найдено: Grüß"},
      {"a message alone", TextEncoding::kSystemAnsi, "Search is finished", "Search is finished"},
      {"a path not in UTF-8 after message 2", TextEncoding::kSystemAnsi, "Save in: /tmp/\xe9.txt",
       "Save in: /tmp/é.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingStatusLine shown;
    form::DecodingStatusLine statusLine(shown, messages, c.fallback);
    statusLine.SetText(c.written);
    EXPECT_EQ(shown.texts, std::vector<std::string>{c.shown});
  }
}

TEST_F(FormTest, PictureStartsTheSiblingToolOnlyWhenItIsThere) {
  form::Form form(view_, directory_, shell_);
  form.FormCreate();
  form.Image1Click();
  EXPECT_TRUE(shell_.started.empty());
  EXPECT_TRUE(shell_.opened.empty());
  WriteFile(folder_ / "Kolvane.exe", "tool");
  // The same form finds the tool now, so its presence is looked up at each click and not once at
  // FormCreate. The recording shell only notes the path; the file's content is never run.
  form.Image1Click();
  EXPECT_EQ(shell_.started, std::vector<std::string>{directory_ + "Kolvane.exe"});
  EXPECT_TRUE(shell_.opened.empty());
}

TEST(KeyFilterTest, RefusesTheSixCharactersOnly) {
  const std::u32string refused = U"\"%<>?|";
  // Going beyond 0xFF catches a filter that compares only the low byte: the Cyrillic letter 0x0425
  // ends in 0x25, the code of %, and must be let through.
  for (char32_t key = 1; key < 0x3000; ++key) {
    EXPECT_EQ(form::IsRefusedKey(key), refused.find(key) != std::u32string::npos)
        << "key " << static_cast<unsigned>(key);
  }
  EXPECT_FALSE(form::IsRefusedKey(0));
}

TEST(CaptionTest, LineBreaksAndAccessMarks) {
  struct Case {
    const char* name;
    const char* caption;
    const char* folded;
    const char* withoutMarks;
  };
  // Each caption goes through both functions, which shows that each leaves the other's characters
  // alone. Folding turns CR LF, LF CR or a lone CR into one LF, but two LFs remain two breaks.
  // Removing marks drops a single &, even at the end, and turns && into one &.
  const Case cases[] = {
      {"the credit", "Quorran-programs\n\r&& Pelomir labs", "Quorran-programs\n&& Pelomir labs",
       "Quorran-programs\n\r& Pelomir labs"},
      {"CR LF", "a\r\nb", "a\nb", "a\r\nb"},
      {"two breaks", "a\n\nb", "a\n\nb", "a\n\nb"},
      {"a lone CR", "a\rb", "a\nb", "a\rb"},
      {"an access mark", "&Find", "&Find", "Find"},
      {"a mark at the end", "x&", "x&", "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(form::FoldLineBreaks(c.caption), c.folded);
    EXPECT_EQ(form::WithoutAccessMarks(c.caption), c.withoutMarks);
  }
}

TEST(ErrorReportTest, TextOfEachKindOfFailure) {
  struct Case {
    const char* name;
    void (*raise)();
    const char* text;
  };
  // An unknown code is reported by its number, and "Broken" gains the full stop it lacks. Since
  // bad_alloc is itself a std::exception, its own text shows that it is told apart before the
  // general case.
  const Case cases[] = {
      {"an input or output failure", [] { throw ports::IoError(ports::kDiskFull); }, "Disk full."},
      {"an unknown code", [] { throw ports::IoError(27); }, "I/O error 27."},
      {"out of memory", [] { throw std::bad_alloc(); }, "Out of memory."},
      {"another exception", [] { throw std::runtime_error("Broken"); }, "Broken."},
      {"not an exception", [] { throw 5; }, "Unknown error."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text;
    try {
      c.raise();
    } catch (...) {
      // The function takes no argument and reports the exception being handled, so it has to be
      // called inside the catch block. Catching everything lets the thrown int get here too.
      text = form::ErrorReportText();
    }
    EXPECT_EQ(text, c.text);
  }
}

}  // namespace
