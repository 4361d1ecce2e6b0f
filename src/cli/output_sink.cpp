/*
 * Forwards each block in one call, leaving the time limit unused.
 */
#include "cli/output_sink.h"

namespace cli {

std::size_t OutputSink::WriteWithin(std::string_view bytes, std::chrono::milliseconds) {
  output_.Write(bytes);
  return bytes.size();
}

}  // namespace cli
