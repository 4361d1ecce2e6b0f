#include "cli/progress_meter.h"

#include <algorithm>
#include <cstdio>
#include <numeric>

#include "platform/file_system.h"
#include "platform/standard_input.h"
#include "platform/standard_output.h"

namespace cli {

namespace {

constexpr auto kQuietStart = std::chrono::seconds(1);
constexpr auto kRedrawEvery = std::chrono::milliseconds(200);
// Before this, the bytes counted are mostly the first blocks read ahead of the cut, and a rate
// drawn from them promises many times the speed the run will have.
constexpr double kRateAfterSeconds = 1.0;
// Standard error that is no terminal (a log file) is read as if it were one of the usual width.
constexpr std::size_t kColumnsOffTerminal = 80;
constexpr std::size_t kFewestBarCells = 10;

std::string Size(double bytes) {
  char text[32];
  if (bytes < 1024.0) {
    std::snprintf(text, sizeof text, "%.0f B", bytes);
    return text;
  }
  const double mebibytes = bytes / (1024.0 * 1024.0);
  if (mebibytes < 1.0) {
    std::snprintf(text, sizeof text, "%.1f KiB", bytes / 1024.0);
  } else if (mebibytes >= 10240.0) {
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

std::size_t Columns() {
  return platform::TerminalColumns(platform::StandardStream::kError).value_or(kColumnsOffTerminal);
}

std::optional<unsigned long long> LengthOf(const std::string& input) {
  if (input != "-") return platform::RegularFileLength(input);
  try {
    return platform::StandardInput(platform::StandardInput::Tag{}).Length();
  } catch (...) {
    // A standard input that cannot be asked fails where the run opens it, with its message.
    return std::nullopt;
  }
}

}  // namespace

std::string ProgressText(const ProgressFigures& figures, std::size_t columns) {
  const std::size_t width = columns > 0 ? columns - 1 : 0;  // the last column would wrap
  const std::optional<unsigned long long>& total = figures.total;
  // Reads of a block's end to find its last line end are counted too, so the count may run over.
  const unsigned long long done = total ? std::min(figures.done, *total) : figures.done;
  const bool steady = figures.seconds >= kRateAfterSeconds;
  const double rate = steady ? static_cast<double>(done) / figures.seconds : 0;
  // Pieces after the bar, the ones to give up first when the line is narrow at the end.
  std::vector<std::string> pieces;
  double part = 1;
  if (total) {
    part = *total > 0 ? static_cast<double>(done) / static_cast<double>(*total) : 1;
    pieces.push_back(Size(static_cast<double>(done)) + " of " + Size(static_cast<double>(*total)));
  } else {
    pieces.push_back(Size(static_cast<double>(done)));
  }
  pieces.push_back(Duration(figures.seconds));
  if (steady) pieces.push_back(Size(rate) + "/s");
  if (total && rate > 0 && done < *total) {
    pieces.push_back(Duration(static_cast<double>(*total - done) / rate) + " left");
  }
  std::string percent;
  if (total) {
    char text[8];
    std::snprintf(text, sizeof text, "%3d%%", static_cast<int>(part * 100));
    percent = text;
  }
  auto tail = [&] {
    std::string text;
    for (const std::string& piece : pieces) text += (text.empty() ? "" : "  ") + piece;
    return text;
  };
  // "NNN% [" and "] " around the cells.
  const std::size_t aroundCells = total ? percent.size() + 4 : 0;
  while (pieces.size() > 1 &&
         aroundCells + kFewestBarCells * (total ? 1 : 0) + tail().size() > width) {
    pieces.pop_back();
  }
  std::string text;
  const std::string rest = tail();
  if (total && aroundCells + kFewestBarCells + rest.size() <= width) {
    const std::size_t cells = width - aroundCells - rest.size();
    const auto filled = static_cast<std::size_t>(part * static_cast<double>(cells));
    text = percent + " [";
    text.append(filled, '#');
    text.append(cells - filled, '.');
    text += "] " + rest;
  } else {
    text = total ? percent + " " + rest : rest;
  }
  if (text.size() > width) text.resize(width);
  return text;
}

std::string ProgressSummary(unsigned long long done, double seconds) {
  std::string summary = std::to_string(done) + " bytes";
  if (done >= 1024) summary += " (" + Size(static_cast<double>(done)) + ")";
  char time[32];
  if (seconds >= 60) {
    std::snprintf(time, sizeof time, "%s", Duration(seconds).c_str());
  } else {
    std::snprintf(time, sizeof time, "%.1f s", seconds);
  }
  summary += std::string(" read in ") + time;
  if (seconds > 0) summary += ", " + Size(static_cast<double>(done) / seconds) + "/s";
  return summary;
}

ProgressMeter::ProgressMeter(bool shown, bool asked, Clock::time_point programStart,
                             const std::vector<std::string>& inputs)
    : shown_(shown), asked_(asked), programStart_(programStart) {
  if (!shown_) return;
  for (const std::string& input : inputs) lengths_.push_back(LengthOf(input));
}

extraction::CutInput ProgressMeter::Following(std::size_t index, extraction::CutInput input) {
  if (!shown_) return input;
  const unsigned long long done = done_.exchange(0);
  finished_ += current_ ? std::min(done, *current_) : done;
  // The length counted at opening is the one read to; what a look at the path said is replaced.
  if (index < lengths_.size()) lengths_[index] = input.length;
  current_ = input.length;
  auto counted = [this](std::size_t got) {
    done_.fetch_add(got, std::memory_order_relaxed);
    return got;
  };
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
      if (got) counted(*got);
      return got;
    };
  }
  return input;
}

double ProgressMeter::Seconds() const {
  return std::chrono::duration<double>(Clock::now() - programStart_).count();
}

ProgressFigures ProgressMeter::Figures() const {
  ProgressFigures figures;
  const unsigned long long done = done_.load(std::memory_order_relaxed);
  figures.done = finished_ + (current_ ? std::min(done, *current_) : done);
  figures.seconds = Seconds();
  const bool allKnown = std::all_of(lengths_.begin(), lengths_.end(),
                                    [](const auto& length) { return length.has_value(); });
  if (allKnown) {
    figures.total =
        std::accumulate(lengths_.begin(), lengths_.end(), 0ULL,
                        [](unsigned long long sum, const auto& length) { return sum + *length; });
  }
  return figures;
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
  const std::size_t columns = Columns();
  std::string text = ProgressText(Figures(), columns);
  const std::size_t width = text.size();
  // Spaces over what a longer text before left, as far as the line now reaches; a terminal
  // without control sequences shows them too.
  const std::size_t reach = std::min(drawnWidth_, columns > 0 ? columns - 1 : 0);
  if (width < reach) text.append(reach - width, ' ');
  WriteQuietly("\r" + text);
  drawn_ = true;
  drawnWidth_ = width;
}

void ProgressMeter::Erase() {
  if (!drawn_) return;
  // The bar overwritten with spaces, between two returns to the line's start.
  const std::size_t columns = Columns();
  std::string blank(std::min(drawnWidth_, columns > 0 ? columns - 1 : 0) + 2, ' ');
  blank.front() = '\r';
  blank.back() = '\r';
  WriteQuietly(blank);
  drawn_ = false;
  drawnWidth_ = 0;
}

void ProgressMeter::Finish() {
  if (!shown_) return;
  Erase();
  if (asked_) {
    const ProgressFigures figures = Figures();
    WriteQuietly(ProgressSummary(figures.done, figures.seconds) + "\n");
  }
}

}  // namespace cli
