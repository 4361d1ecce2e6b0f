// Where the tool's cut lines go, standard output or the result file, as the sink the cutter
// writes to. The cutter ends the lines as the command line asks, so the bytes go out as they are.
#pragma once

#include <chrono>
#include <cstddef>
#include <string_view>

#include "extraction/cut_sink.h"

namespace cli {

// Takes all the bytes it is given, or throws.
class ByteOutput {
 public:
  virtual ~ByteOutput() = default;
  virtual void Write(std::string_view bytes) = 0;
};

class OutputSink final : public extraction::CutSink {
 public:
  explicit OutputSink(ByteOutput& output) : output_(output) {}
  // Takes all of `bytes`: the tool is never stopped, so it waits for a stalled reader however long.
  std::size_t WriteWithin(std::string_view bytes, std::chrono::milliseconds limit) override;

 private:
  ByteOutput& output_;
};

}  // namespace cli
