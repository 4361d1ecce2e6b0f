#include "cli/output_sink.h"

namespace cli {

namespace {

// Large enough for one write call to carry a good part of a block, small enough to stay in cache.
constexpr std::size_t kBufferSize = std::size_t{256} << 10;

}  // namespace

OutputSink::OutputSink(ByteOutput& output, LineEnds lineEnds)
    : output_(output), lineEnds_(lineEnds) {
  if (lineEnds_ == LineEnds::kLf) buffer_ = std::make_unique<char[]>(kBufferSize);
}

OutputSink::~OutputSink() = default;

std::size_t OutputSink::WriteWithin(std::string_view bytes, std::chrono::milliseconds) {
  if (lineEnds_ == LineEnds::kCrLf) {
    output_.Write(bytes);
    return bytes.size();
  }
  for (std::size_t at = 0; at < bytes.size(); at += kBufferSize) {
    const std::string_view part = bytes.substr(at, kBufferSize);
    char* out = buffer_.get();
    // Without a branch: a CR is written and then written over by the next byte.
    for (char byte : part) {
      *out = byte;
      out += byte != '\r';
    }
    output_.Write(std::string_view(buffer_.get(), static_cast<std::size_t>(out - buffer_.get())));
  }
  return bytes.size();
}

}  // namespace cli
