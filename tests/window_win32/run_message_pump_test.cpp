// What reaches the window while a search runs: the pump between the run's steps must drop the
// user's input, never leave it for afterwards, stop on Escape or a close, keep the message loop's
// quit, and hand everything else to the window. Message-only windows stand in for the form and its
// Search button, so that no display is needed.
#include "window_win32/run_message_pump.h"

#include <gtest/gtest.h>
#include <windows.h>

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
    button_ = ::CreateWindowExA(0, kRecorderClass, "Search", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                recorder.hInstance, nullptr);
    ASSERT_NE(button_, nullptr) << "error " << ::GetLastError();
    DrainQueue();
    Received().clear();
  }
  void TearDown() override {
    ::DestroyWindow(button_);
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
  HWND button_ = nullptr;
  RunMessagePump* slot_ = nullptr;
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
    bool keepsGoing;
    std::vector<UINT> handled;      // what the form's procedure received
    std::vector<UINT> queuedAfter;  // what the message loop finds once the run has ended
  };
  const Case cases[] = {
      {"nothing happened", {}, true, {}, {}},
      {"a click and a typed key are dropped",
       {{WM_LBUTTONDOWN, MK_LBUTTON, 0},
        {WM_LBUTTONUP, 0, 0},
        {WM_KEYDOWN, 'A', 0},
        {WM_CHAR, 'a', 0},
        {WM_KEYUP, 'A', 0}},
       true,
       {},
       {}},
      {"Return and Space on Search are dropped",
       {{WM_KEYDOWN, VK_RETURN, 0}, {WM_KEYDOWN, VK_SPACE, 0}, {WM_KEYUP, VK_SPACE, 0}},
       true,
       {},
       {}},
      {"Escape stops the run", {{WM_KEYDOWN, VK_ESCAPE, 0}}, false, {}, {}},
      {"Escape with no control focused stops it too",
       {{WM_SYSKEYDOWN, VK_ESCAPE, 0}},
       false,
       {},
       {}},
      {"Alt+F4 closes the window once the run has stopped",
       {{WM_SYSKEYDOWN, VK_F4, kAltHeld}},
       false,
       {},
       {WM_CLOSE}},
      {"F4 alone is dropped", {{WM_SYSKEYDOWN, VK_F4, 0}}, true, {}, {}},
      {"other messages reach the window", {{kPrivateMessage, 0, 0}}, true, {kPrivateMessage}, {}},
      {"the quit of the message loop is kept for it", {{WM_QUIT, 0, 0}}, false, {}, {WM_QUIT}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Received().clear();
    bool keptGoing = false;
    {
      RunMessagePump pump(form_, button_, slot_);
      EXPECT_EQ(slot_, &pump);
      EXPECT_FALSE(::IsWindowEnabled(button_));
      for (const Posted& p : c.posted) {
        if (p.message == WM_QUIT) {
          ::PostQuitMessage(0);
        } else {
          ::PostMessageA(form_, p.message, p.wParam, p.lParam);
        }
      }
      keptGoing = pump.KeepGoing();
    }
    EXPECT_EQ(keptGoing, c.keepsGoing);
    EXPECT_EQ(slot_, nullptr);
    EXPECT_TRUE(::IsWindowEnabled(button_));
    std::vector<UINT> handled;
    for (UINT message : Received()) {
      // The system's own bookkeeping of enabling and focus is no part of the run's.
      if (message == kPrivateMessage) handled.push_back(message);
    }
    EXPECT_EQ(handled, c.handled);
    EXPECT_EQ(Queued(), c.queuedAfter);
  }
}

TEST_F(RunMessagePumpTest, InputArrivingAfterTheLastStepIsDroppedToo) {
  {
    RunMessagePump pump(form_, button_, slot_);
    EXPECT_TRUE(pump.KeepGoing());
    ::PostMessageA(form_, WM_LBUTTONDOWN, MK_LBUTTON, 0);
    ::PostMessageA(form_, WM_LBUTTONUP, 0, 0);
    ::PostMessageA(form_, WM_KEYDOWN, VK_SPACE, 0);
  }
  EXPECT_EQ(Queued(), std::vector<UINT>{});
}

TEST_F(RunMessagePumpTest, ACloseRequestedDuringTheRunStopsItAndClosesAfterwards) {
  {
    RunMessagePump pump(form_, button_, slot_);
    EXPECT_TRUE(pump.KeepGoing());
    pump.RequestClose();
    EXPECT_FALSE(pump.KeepGoing());
    EXPECT_EQ(Queued(), std::vector<UINT>{});
  }
  EXPECT_EQ(Queued(), std::vector<UINT>{WM_CLOSE});
}

}  // namespace
}  // namespace form
