// The bit masks a BlockCutter reads a block by: for every 64 bytes, which are line feeds, which are
// CRs that no line feed follows, and where a prefix or a suffix could begin. Built with the widest
// vector instructions the processor has; every builder gives the same masks.
//
// A CR that no line feed follows is marked as a candidate of both needles too. No needle holds a
// CR, so it is never a match; a cut that meets it before its true candidates learns so without
// looking at a mask of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace extraction {

// What the scan looks for of a prefix or a suffix: a first byte, and a second byte at a fixed
// distance that weeds out most false candidates before any compare.
struct NeedleProbe {
  bool findable = false;  // empty, or holding a byte no line can hold: never found
  char first = 0;
  char probe = 0;
  std::size_t probeOffset = 0;  // at most 63
};

struct WindowMasks {
  std::uint64_t lineFeed;
  std::uint64_t loneCarriageReturn;
  std::uint64_t prefix;
  std::uint64_t suffix;
};

inline constexpr std::size_t kMaskWindow = 64;

// Masks for windows [first, first + count) of `block`, which may be read 128 bytes past its end.
using BuildMasksFunction = void (*)(std::string_view block, std::size_t first, std::size_t count,
                                    const NeedleProbe& prefix, const NeedleProbe& suffix,
                                    WindowMasks* masks);

// The fastest builder this processor can run.
BuildMasksFunction ChooseMaskBuilder();
// The AVX2 builder where the processor has AVX2, else the portable one: kept in use and tested on
// processors that have wider vectors still.
BuildMasksFunction Avx2MaskBuilder();
// The builder for processors without wider vectors, which the others must agree with.
BuildMasksFunction PortableMaskBuilder();

}  // namespace extraction
