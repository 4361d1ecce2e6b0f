// Follows the input as it is read, piece by piece, and keeps the start of the last complete line
// and of the line being read: what the status shows while reading and after a read fails. Only
// the bytes around the last line end of a piece are looked at, and no more of a line is kept than
// a status can show.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "extraction/status_limit.h"

namespace extraction {

class LastLineTracker {
 public:
  static constexpr std::size_t kShownLimit = kStatusLimit;

  void Follow(std::string_view piece) {
    if (piece.empty()) return;
    // memchr first: a piece with no line end at all is not searched backwards byte by byte.
    if (std::memchr(piece.data(), '\n', piece.size()) == nullptr) {
      AppendShown(current_, piece);
      return;
    }
    std::size_t lastEnd = piece.rfind('\n');
    std::string_view before = piece.substr(0, lastEnd);
    std::size_t previousEnd = before.rfind('\n');
    if (previousEnd == std::string_view::npos) {
      last_.swap(current_);
      AppendShown(last_, before);
    } else {
      last_.clear();
      AppendShown(last_, before.substr(previousEnd + 1));
    }
    current_.clear();
    AppendShown(current_, piece.substr(lastEnd + 1));
    seen_ = true;
  }

  // The last complete line, or null when no line has been completed yet.
  const std::string* LastLine() const { return seen_ ? &last_ : nullptr; }

  // The start of the last line that `bytes`, which begin at a line's start, complete, as Follow
  // keeps it; false when they complete none.
  static bool LastCompleteLine(std::string_view bytes, std::string& line) {
    const std::size_t lastEnd = bytes.rfind('\n');
    if (lastEnd == std::string_view::npos) return false;
    const std::size_t previousEnd = bytes.substr(0, lastEnd).rfind('\n');
    const std::size_t start = previousEnd == std::string_view::npos ? 0 : previousEnd + 1;
    line.clear();
    AppendShown(line, bytes.substr(start, lastEnd - start));
    return true;
  }

 private:
  // CRs are no part of a line.
  static void AppendShown(std::string& line, std::string_view piece) {
    for (char c : piece.substr(0, kShownLimit)) {
      if (line.size() == kShownLimit) return;
      if (c != '\r') line.push_back(c);
    }
  }

  std::string last_;
  std::string current_;
  bool seen_ = false;
};

}  // namespace extraction
