#include "extraction/stream_search.h"

#include <algorithm>

#include "extraction/substring_search.h"

namespace extraction {

StreamPosition StreamSearch::Feed(std::string_view piece) {
  if (found_ != kNotFound || needle_.empty()) return found_;
  const std::size_t keep = needle_.size() - 1;
  if (!kept_.empty()) {
    // An occurrence that begins in the kept bytes ends within the first `keep` bytes of the piece.
    seam_.assign(kept_);
    seam_.append(piece.substr(0, keep));
    std::size_t at = FindSubstring(seam_, needle_);
    if (at != std::string_view::npos && at < kept_.size()) {
      return found_ = fed_ - kept_.size() + at;
    }
  }
  std::size_t at = FindSubstring(piece, needle_);
  if (at != std::string_view::npos) return found_ = fed_ + at;
  if (piece.size() >= keep) {
    kept_.assign(piece.substr(piece.size() - keep));
  } else {
    kept_.append(piece);
    kept_.erase(0, kept_.size() - std::min(kept_.size(), keep));
  }
  fed_ += piece.size();
  return kNotFound;
}

}  // namespace extraction
