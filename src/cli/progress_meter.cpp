/*
 * Counts the bytes read from an input and draws them as a bar on one line of standard error.
 * Following restarts the count and the clock for an input and wraps its read functions so that
 * they add to done_; Tick redraws from that count when enough time has passed, and Finish clears
 * or completes the line. done_ is atomic, so reading may happen on another thread than drawing.
 * The wrapped input points back to the meter and must not be read after it is gone.
 */
#include "cli/progress_meter.h"

#include <algorithm>
#include <cstdio>

#include "platform/standard_output.h"

namespace cli {

namespace {

constexpr auto kQuietStart = std::chrono::seconds(1);
constexpr auto kRedrawEvery = std::chrono::milliseconds(200);
constexpr int kBarCells = 20;

std::string Size(double bytes) {
  char text[32];
  const double mebibytes = bytes / (1024.0 * 1024.0);
  if (mebibytes >= 10240.0) {
    std::snprintf(text, sizeof text, "%.1f GiB", mebibytes / 1024.0);
  } else {
    std::snprintf(text, sizeof text, "%.1f MiB", mebibytes);
  }
  return text;
}

// Rounds to the nearest second before splitting: 59.6 becomes "1:00" and 3725 becomes "1:02:05".
std::string Duration(double seconds) {
  const auto whole = static_cast<unsigned long long>(seconds + 0.5);
  char text[32];
  if (whole >= 3600) {
    std::snprintf(text, sizeof text, "%llu:%02llu:%02llu", whole / 3600, whole / 60 % 60,
                  whole % 60);
  } else {
    std::snprintf(text, sizeof text, "%llu:%02llu", whole / 60, whole % 60);
  }
  return text;
}

void WriteQuietly(const std::string& text) {
  // The bar is a courtesy: an error output that fails loses it and nothing else.
  try {
    platform::WriteStandard(platform::StandardStream::kError, text);
  } catch (...) {
  }
}

}  // namespace

std::string ProgressText(unsigned long long done, std::optional<unsigned long long> total,
                         double seconds) {
  // Reads of a block's end to find its last line end are counted too, so the count may run over.
  if (total) done = std::min(done, *total);
  const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0;
  std::string text;
  if (total) {
    // An empty input counts as complete, which also avoids dividing by zero. 50 MiB of 200 MiB
    // after 10 seconds gives 0.25: 25%, 5 of 20 cells, 5.0 MiB/s and 0:30 left.
    const double part = *total > 0 ? static_cast<double>(done) / static_cast<double>(*total) : 1;
    // The clamp above keeps part at 1 or less; with more cells than kBarCells the count of dots
    // would wrap to a huge size.
    const int cells = static_cast<int>(part * kBarCells);
    char percent[8];
    std::snprintf(percent, sizeof percent, "%3d%% ", static_cast<int>(part * 100));
    text = percent;
    text += '[';
    text.append(static_cast<std::size_t>(cells), '#');
    text.append(static_cast<std::size_t>(kBarCells - cells), '.');
    text += "] " + Size(static_cast<double>(done)) + " of " + Size(static_cast<double>(*total));
  } else {
    text = Size(static_cast<double>(done));
  }
  text += "  " + Size(rate) + "/s";
  if (total && rate > 0 && done < *total) {
    text += "  " + Duration(static_cast<double>(*total - done) / rate) + " left";
  }
  return text;
}

ProgressMeter::ProgressMeter(bool shown, bool asked, Clock::time_point programStart)
    : shown_(shown), asked_(asked), programStart_(programStart) {}

extraction::CutInput ProgressMeter::Following(extraction::CutInput input) {
  if (!shown_) return input;
  total_ = input.length;
  done_ = 0;
  inputStart_ = Clock::now();
  auto counted = [this](std::size_t got) {
    done_.fetch_add(got, std::memory_order_relaxed);
    return got;
  };
  // An absent function stays absent, so the wrapped input still shows which ways of reading it
  // has.
  if (input.read) {
    input.read = [read = std::move(input.read), counted](char* buffer, std::size_t size) {
      return counted(read(buffer, size));
    };
  }
  if (input.readAgain) {
    input.readAgain = [readAgain = std::move(input.readAgain), counted](
                          unsigned long long offset, char* buffer, std::size_t size) {
      return counted(readAgain(offset, buffer, size));
    };
  }
  if (input.readWithin) {
    input.readWithin = [readWithin = std::move(input.readWithin), counted](
                           char* buffer, std::size_t size, std::chrono::milliseconds limit) {
      std::optional<std::size_t> got = readWithin(buffer, size, limit);
      // No value is passed on as it came, distinct from a read of 0 bytes.
      if (got) counted(*got);
      return got;
    };
  }
  return input;
}

void ProgressMeter::Tick() {
  if (!shown_) return;
  const Clock::time_point now = Clock::now();
  // Counted from the program's start, so a later input needs no quiet second of its own.
  if (!asked_ && now - programStart_ < kQuietStart) return;
  if (drawn_ && now - lastDrawn_ < kRedrawEvery) return;
  lastDrawn_ = now;
  Draw();
}

void ProgressMeter::Draw() {
  const std::chrono::duration<double> seconds = Clock::now() - inputStart_;
  std::string text = ProgressText(done_.load(std::memory_order_relaxed), total_, seconds.count());
  // Taken before the padding, so that the next draw covers this text and not the spaces after it.
  const std::size_t width = text.size();
  // Spaces over what a longer text before left; a terminal without control sequences shows it.
  if (width < drawnWidth_) text.append(drawnWidth_ - width, ' ');
  WriteQuietly("\r" + text);
  drawn_ = true;
  drawnWidth_ = width;
}

void ProgressMeter::Finish() {
  if (!shown_) return;
  if (asked_) {
    Draw();
    WriteQuietly("\n");
  } else if (drawn_) {
    // The bar overwritten with spaces, between two returns to the line's start.
    std::string blank(drawnWidth_ + 2, ' ');
    blank.front() = '\r';
    blank.back() = '\r';
    WriteQuietly(blank);
  }
  // The next input starts on a clean line, with nothing left to cover.
  drawn_ = false;
  drawnWidth_ = 0;
}

}  // namespace cli
