// How long a run takes to end once its caller asks it to stop: the run is told to stop after
// `AFTER_MS` of work, and the time from that answer to the run's return is printed, in ms.
//
// Usage: stop_latency INPUT RESULT TEMPLATE AFTER_MS
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "extraction/search_run.h"
#include "null_ports.h"

namespace {

using Clock = std::chrono::steady_clock;

class StopAt final : public ports::RunProgress {
 public:
  explicit StopAt(Clock::time_point when) : when_(when) {}
  bool KeepGoing() override {
    if (Clock::now() < when_) return true;
    if (!asked_) {
      asked_ = true;
      stoppedAt = Clock::now();
    }
    return false;
  }
  Clock::time_point stoppedAt;

 private:
  Clock::time_point when_;
  bool asked_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s INPUT RESULT TEMPLATE AFTER_MS\n", argv[0]);
    return 2;
  }
  const extraction::SearchSettings settings = bench::RewriteSettings(argv[1], argv[2], argv[3]);
  bench::NullStatusLine statusLine;
  bench::NullShell shell;
  StopAt progress(Clock::now() + std::chrono::milliseconds(std::atoi(argv[4])));
  return bench::RunTellingFailures(argv[0], [&] {
    const ports::RunOutcome outcome =
        extraction::RunSearch(settings, extraction::StatusMessages{}, statusLine, shell, progress);
    if (outcome != ports::RunOutcome::kStopped) {
      std::printf("finished before the stop\n");
      return 0;
    }
    const auto late = std::chrono::duration<double, std::milli>(Clock::now() - progress.stoppedAt);
    std::printf("%.1f ms\n", late.count());
    return 0;
  });
}
