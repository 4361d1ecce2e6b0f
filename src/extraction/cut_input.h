// What a cut reads and whom it tells: the input as the cutter sees it (read, read again at an
// offset, the length counted at opening, a read that gives up after a while, a spill file for a
// line too long for memory), the caller's hooks for failures and progress, and how it ended. Below
// both the pipeline that does the cut and the front header that starts it.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "extraction/held_line.h"
#include "extraction/long_line_cutter.h"

namespace extraction {

struct CutInput {
  // The next bytes of the input, up to `size`; 0 only at its end. Failures are thrown.
  std::function<std::size_t(char* buffer, std::size_t size)> read;
  // Empty for an input that can be read only once. May be called on several threads at once.
  LongLineCutter::ReadAgain readAgain;
  // The length counted when the input was opened. Reading stops there, and an input that ends
  // sooner has shrunk (IoError 100). Empty: read up to the end.
  std::optional<unsigned long long> length;
  // Unless empty, read with in place of `read`: as `read`, but nothing when no byte, nor the end,
  // came within `limit`. Given for an input that may keep a read waiting for good, such as a pipe
  // whose writer has stalled, so that the run can still be stopped meanwhile.
  std::function<std::optional<std::size_t>(char* buffer, std::size_t size,
                                           std::chrono::milliseconds limit)>
      readWithin;
  // Unless empty: opens where a line too long for memory goes, of an input that cannot be read
  // again, so that memory stays bounded whatever the line's length.
  OpenSpillFile openSpill;
};

// What the caller hears of the run, on its own thread.
struct CutReport {
  // Just before a read failure is thrown on: the start of the last complete line read, or null
  // when no line was complete.
  std::function<void(const std::string* lastLine)> readFailed;
  // Just before the failure of an input that ended before its length counted (IoError 100) is
  // thrown on.
  std::function<void()> shrank;
  // Just before a write failure is thrown on.
  std::function<void()> writeFailed;
  // Unless empty: called at least every kProgressInterval with the line being read (null before
  // the first is complete); it may throw to stop the run.
  std::function<void(const std::string* lineBeingRead)> progress;
  // Unless empty: called once the whole input is read and its cut written, with the last
  // complete line read (null when there was none).
  std::function<void(const std::string* lastLine)> readEnded;
};

// How the input ended: read up to its length (or the end of a pipe), or at a byte 26, which ends
// it wherever it stands.
enum class InputEnd { kReadToEnd, kEndOfFileMark };

}  // namespace extraction
