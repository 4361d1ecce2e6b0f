#include "form/live_run.h"

namespace form {

LiveRun::LiveRun(RunWindow& window, const ports::Clock& clock)
    : window_(window), clock_(clock), started_(clock.Now()) {}

LiveRun::~LiveRun() {
  if (holding_) Show(held_);
  window_.PumpEvents(*this);
  if (busyShown_) window_.ShowBusy(false);
  if (closeAsked_) window_.CloseLater();
}

bool LiveRun::KeepGoing() {
  const auto now = clock_.Now();
  if (!busyShown_ && now - started_ >= kBusyAfter) {
    busyShown_ = true;
    window_.ShowBusy(true);
  }
  // A run may set no text for a long while (it writes without a word): the held one must not
  // wait for it.
  if (holding_ && now - lastShown_ >= kStatusPace) Show(held_);
  window_.PumpEvents(*this);
  return !stopAsked_;
}

void LiveRun::SetText(std::string_view text) {
  if (shownAny_ && clock_.Now() - lastShown_ < kStatusPace) {
    held_.assign(text);
    holding_ = true;
    return;
  }
  Show(text);
}

void LiveRun::Show(std::string_view text) {
  lastShown_ = clock_.Now();
  shownAny_ = true;
  holding_ = false;
  window_.ShowStatus(text);
}

}  // namespace form
