// How much of a line a status text shows: a label shows no more than this, and a gigabyte-long
// line must not reach the window.
#pragma once

#include <cstddef>

namespace extraction {

inline constexpr std::size_t kStatusLimit = 4096;

}  // namespace extraction
