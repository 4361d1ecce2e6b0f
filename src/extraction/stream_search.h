// Finds the first occurrence of a needle in bytes that arrive in pieces, keeping no more of them
// than the needle is long less one: the part of the earlier pieces where an occurrence that goes
// on into the next piece could begin.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace extraction {

class StreamSearch {
 public:
  static constexpr std::size_t kNotFound = std::string_view::npos;

  // An empty needle is never found.
  explicit StreamSearch(std::string_view needle) : needle_(needle) {}

  // Where in the whole stream, counted from its first byte, the first occurrence begins, once a
  // piece completes it; kNotFound until then. Pieces after a find are not searched.
  std::size_t Feed(std::string_view piece);

  // Counts `count` bytes as fed without looking at them: the caller knows that no occurrence
  // begins in them nor in the last needle-length-less-one bytes fed before them.
  void Skip(std::size_t count) {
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
  std::size_t fed_ = 0;
  std::size_t found_ = kNotFound;
};

}  // namespace extraction
