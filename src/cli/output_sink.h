// Where the tool's cut lines go, standard output or the result file, as the sink the cutter
// writes to. The cutter ends every line in CR LF and leaves no other CR in a line (a CR not
// followed by LF is dropped from it), so LF alone is had by dropping every CR on the way out.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string_view>

#include "cli/cut_options.h"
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
  OutputSink(ByteOutput& output, LineEnds lineEnds);
  ~OutputSink() override;
  // Takes all of `bytes`: the tool is never stopped, so it waits for a stalled reader however long.
  std::size_t WriteWithin(std::string_view bytes, std::chrono::milliseconds limit) override;

 private:
  ByteOutput& output_;
  LineEnds lineEnds_;
  std::unique_ptr<char[]> buffer_;  // the bytes without their CRs, for LF line ends
};

}  // namespace cli
