// How every cut line ends: CR LF, as a result file always has, or LF alone, which a tool that
// feeds other tools may ask for. The cutters write it themselves, so that neither costs a pass
// more.
#pragma once

#include <cstddef>

namespace extraction {

enum class LineEnd { kCrLf, kLf };

// The line end's bytes, padded to two so that each is stored with one fixed copy of two bytes and
// the output then advances by `size`; the byte past a lone LF is written over or lies past the end.
struct LineEndBytes {
  explicit constexpr LineEndBytes(LineEnd lineEnd)
      : bytes{lineEnd == LineEnd::kCrLf ? '\r' : '\n', '\n'},
        size(lineEnd == LineEnd::kCrLf ? 2 : 1) {}

  char bytes[2];
  std::size_t size;
};

}  // namespace extraction
