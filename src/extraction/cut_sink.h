// Where the cut lines go: the result file of a search, or any other output that takes bytes in
// order. The cutter hands it each finished block's cut lines once, in input order, one call at a
// time: on the thread that started the cut, or on one of the cut's own threads, each call only
// once the one before has returned.
#pragma once

#include <chrono>
#include <cstddef>
#include <string_view>

namespace extraction {

class CutSink {
 public:
  virtual ~CutSink() = default;
  // Takes a first part of `bytes`, returning how many: all of them, unless the output (a pipe
  // whose reader has stalled) took nothing more for `limit`, in which case the rest is offered
  // again by a later call. A failure is thrown, and the cut stops there.
  virtual std::size_t WriteWithin(std::string_view bytes, std::chrono::milliseconds limit) = 0;
};

}  // namespace extraction
