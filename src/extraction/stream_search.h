// Finds the first occurrence of a needle in bytes that arrive in pieces, keeping no more of them
// than the needle is long less one: the part of the earlier pieces where an occurrence that goes
// on into the next piece could begin.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace extraction {

// A place in a stream, which may be longer than memory can hold: 64 bits on every build.
using StreamPosition = std::uint64_t;

class StreamSearch {
 public:
  static constexpr StreamPosition kNotFound = ~StreamPosition{0};

  // An empty needle is never found.
  explicit StreamSearch(std::string_view needle) : needle_(needle) {}

  // Where in the whole stream, counted from its first byte, the first occurrence begins, once a
  // piece completes it; kNotFound until then. Pieces after a find are not searched.
  StreamPosition Feed(std::string_view piece);

  // Counts `count` bytes as fed without looking at them: the caller knows that no occurrence
  // begins in them nor in the last needle-length-less-one bytes fed before them.
  void Skip(StreamPosition count) {
    if (found_ != kNotFound) return;
    kept_.clear();
    fed_ += count;
  }

  std::string_view needle() const { return needle_; }

  // Starts a new stream.
  void Reset() {
    kept_.clear();
    fed_ = 0;
    found_ = kNotFound;
  }

 private:
  std::string_view needle_;
  std::string kept_;  // the last needle-length-less-one bytes fed
  std::string seam_;  // kept_ followed by the start of the next piece
  StreamPosition fed_ = 0;
  StreamPosition found_ = kNotFound;
};

}  // namespace extraction
