// Starting without a desktop to show the window on. While the application object connects to the
// display, the toolkit's messages are held back: when it cannot connect (no display, or one that
// cannot be opened), the program says so in one line on standard error and ends with status 1,
// without the toolkit's abort and its core dump. Once connected, the held messages are passed on.
#pragma once

#include <QtGlobal>
#include <string_view>

namespace forms {

inline constexpr std::string_view kNoDisplayMessage =
    "votamberlit: cannot open the display; start it on a desktop, or under xvfb-run\n";

class DisplayFailure {
 public:
  DisplayFailure();
  ~DisplayFailure();
  DisplayFailure(const DisplayFailure&) = delete;
  DisplayFailure& operator=(const DisplayFailure&) = delete;

  // The connection stands: held messages go on to the handler that was there before.
  void Connected();

 private:
  QtMessageHandler previous_ = nullptr;
  bool watching_ = false;
};

}  // namespace forms
