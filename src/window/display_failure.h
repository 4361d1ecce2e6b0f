// Starting with no display to show the window on: while the application object connects, the
// toolkit's messages are held back; if it cannot, one line on standard error and exit status 1
// replace the toolkit's abort. Once connected, the held messages are passed on.
#pragma once

#include <QtGlobal>
#include <string_view>

namespace form {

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

}  // namespace form
