// What reaches the window while a search runs: the pump between the run's steps must drop the
// user's input, never leave it for afterwards, stop on Escape or a close, keep the message loop's
// quit, and hand everything else to the window. A message-only window stands in for the form, so
// that no display is needed.
#include "window_win32/run_message_pump.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <string_view>
#include <vector>

namespace form {
namespace {

constexpr char kRecorderClass[] = "VoMessageRecorder";
constexpr UINT kPrivateMessage = WM_APP + 1;
constexpr LPARAM kAltHeld = LPARAM{1} << 29;

std::vector<UINT>& Received() {
  static std::vector<UINT> received;
  return received;
}

LRESULT CALLBACK Record(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Received().push_back(message);
  return ::DefWindowProcA(window, message, wParam, lParam);
}

class RunMessagePumpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSA recorder{};
    recorder.lpfnWndProc = &Record;
    recorder.hInstance = ::GetModuleHandleA(nullptr);
    recorder.lpszClassName = kRecorderClass;
    ::RegisterClassA(&recorder);
    form_ = ::CreateWindowExA(0, kRecorderClass, "form", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              recorder.hInstance, nullptr);
    ASSERT_NE(form_, nullptr) << "error " << ::GetLastError();
    DrainQueue();
    Received().clear();
  }
  void TearDown() override {
    ::DestroyWindow(form_);
    DrainQueue();
  }

  static void DrainQueue() {
    MSG message{};
    while (::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
  }

  // The messages still queued for this thread, taken off the queue.
  static std::vector<UINT> Queued() {
    std::vector<UINT> queued;
    MSG message{};
    while (::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) queued.push_back(message.message);
    return queued;
  }

  HWND form_ = nullptr;
};

// What the pump asked of the run.
class RecordingRun final : public RunControl {
 public:
  void Stop() override { stopped = true; }
  void Close() override { stopped = closed = true; }
  bool Stopping() const override { return stopped; }
  bool stopped = false;
  bool closed = false;
};

struct Posted {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

TEST_F(RunMessagePumpTest, DropsInputStopsOnEscapeAndHandsOnTheRest) {
  struct Case {
    const char* name;
    std::vector<Posted> posted;  // to the form, before the run asks to go on
    bool stops;
    bool closes;
    std::vector<UINT> handled;      // what the form's procedure received
    std::vector<UINT> queuedAfter;  // what the message loop finds once the run has ended
  };
  const Case cases[] = {
      {"nothing happened", {}, false, false, {}, {}},
      {"a click and a typed key are dropped",
       {{WM_LBUTTONDOWN, MK_LBUTTON, 0},
        {WM_LBUTTONUP, 0, 0},
        {WM_KEYDOWN, 'A', 0},
        {WM_CHAR, 'a', 0},
        {WM_KEYUP, 'A', 0}},
       false,
       false,
       {},
       {}},
      {"Return and Space on Search are dropped",
       {{WM_KEYDOWN, VK_RETURN, 0}, {WM_KEYDOWN, VK_SPACE, 0}, {WM_KEYUP, VK_SPACE, 0}},
       false,
       false,
       {},
       {}},
      {"Escape stops the run", {{WM_KEYDOWN, VK_ESCAPE, 0}}, true, false, {}, {}},
      {"Escape with no control focused stops it too",
       {{WM_SYSKEYDOWN, VK_ESCAPE, 0}},
       true,
       false,
       {},
       {}},
      {"Alt+F4 asks to close the window", {{WM_SYSKEYDOWN, VK_F4, kAltHeld}}, true, true, {}, {}},
      {"F4 alone is dropped", {{WM_SYSKEYDOWN, VK_F4, 0}}, false, false, {}, {}},
      {"other messages reach the window",
       {{kPrivateMessage, 0, 0}},
       false,
       false,
       {kPrivateMessage},
       {}},
      {"the quit of the message loop is kept for it",
       {{WM_QUIT, 0, 0}},
       true,
       false,
       {},
       {WM_QUIT}},
      {"input behind Escape is dropped too, not left for afterwards",
       {{WM_KEYDOWN, VK_ESCAPE, 0}, {WM_LBUTTONDOWN, MK_LBUTTON, 0}, {WM_KEYDOWN, VK_SPACE, 0}},
       true,
       false,
       {},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Received().clear();
    for (const Posted& p : c.posted) {
      if (p.message == WM_QUIT) {
        ::PostQuitMessage(0);
      } else {
        ::PostMessageA(form_, p.message, p.wParam, p.lParam);
      }
    }
    RecordingRun run;
    PumpRunMessages(run);
    EXPECT_EQ(run.stopped, c.stops);
    EXPECT_EQ(run.closed, c.closes);
    std::vector<UINT> handled;
    for (UINT message : Received()) {
      if (message == kPrivateMessage) handled.push_back(message);
    }
    EXPECT_EQ(handled, c.handled);
    EXPECT_EQ(Queued(), c.queuedAfter);
  }
}

// The pump as the window's live run uses it, over a fake clock: the run's last look at the window
// drops what came after its last step, and a close waits for the run's end.
class PumpingWindow final : public RunWindow {
 public:
  explicit PumpingWindow(HWND form) : form_(form) {}
  void PumpEvents(RunControl& run) override { PumpRunMessages(run); }
  void ShowBusy(bool) override {}
  void ShowStatus(std::string_view) override {}
  void CloseLater() override { ::PostMessageA(form_, WM_CLOSE, 0, 0); }

 private:
  HWND form_;
};

class StillClock final : public ports::Clock {
 public:
  std::chrono::steady_clock::time_point Now() const override { return {}; }
};

TEST_F(RunMessagePumpTest, InputArrivingAfterTheLastStepIsDroppedToo) {
  PumpingWindow window(form_);
  StillClock clock;
  {
    LiveRun run(window, clock);
    EXPECT_TRUE(run.KeepGoing());
    ::PostMessageA(form_, WM_LBUTTONDOWN, MK_LBUTTON, 0);
    ::PostMessageA(form_, WM_LBUTTONUP, 0, 0);
    ::PostMessageA(form_, WM_KEYDOWN, VK_SPACE, 0);
  }
  EXPECT_EQ(Queued(), std::vector<UINT>{});
}

TEST_F(RunMessagePumpTest, ACloseRequestedDuringTheRunStopsItAndClosesAfterwards) {
  PumpingWindow window(form_);
  StillClock clock;
  {
    LiveRun run(window, clock);
    EXPECT_TRUE(run.KeepGoing());
    ::PostMessageA(form_, WM_SYSKEYDOWN, VK_F4, kAltHeld);
    EXPECT_FALSE(run.KeepGoing());
    EXPECT_EQ(Queued(), std::vector<UINT>{});
  }
  EXPECT_EQ(Queued(), std::vector<UINT>{WM_CLOSE});
}

}  // namespace
}  // namespace form
