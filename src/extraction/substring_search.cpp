#include "extraction/substring_search.h"

#include <algorithm>
#include <cstring>

namespace extraction {

namespace {

using Index = std::ptrdiff_t;

inline unsigned char At(std::string_view s, Index i) {
  return static_cast<unsigned char>(s[static_cast<std::size_t>(i)]);
}

// The start (less one) of the lexically greatest suffix of `x`, under the byte order or its
// reverse, and that suffix's period.
Index MaximalSuffix(std::string_view x, bool reversed, Index& period) {
  const Index m = static_cast<Index>(x.size());
  Index start = -1;
  Index j = 0;
  Index k = 1;
  period = 1;
  while (j + k < m) {
    unsigned char a = At(x, j + k);
    unsigned char b = At(x, start + k);
    if (reversed ? a > b : a < b) {
      j += k;
      k = 1;
      period = j - start;
    } else if (a == b) {
      if (k != period) {
        ++k;
      } else {
        j += period;
        k = 1;
      }
    } else {
      start = j;
      j = start + 1;
      k = period = 1;
    }
  }
  return start;
}

// Crochemore and Perrin's two-way search: O(|text| + |needle|) time, constant space.
std::size_t TwoWay(std::string_view text, std::string_view needle) {
  const Index m = static_cast<Index>(needle.size());
  const Index n = static_cast<Index>(text.size());
  Index p = 0;
  Index q = 0;
  Index i = MaximalSuffix(needle, false, p);
  Index j = MaximalSuffix(needle, true, q);
  Index ell = i > j ? i : j;
  Index period = i > j ? p : q;
  if (std::memcmp(needle.data(), needle.data() + period, static_cast<std::size_t>(ell + 1)) == 0) {
    // The needle is periodic: what matched of one period need not be compared again.
    Index memory = -1;
    for (Index at = 0; at <= n - m;) {
      Index k = std::max(ell, memory) + 1;
      while (k < m && At(needle, k) == At(text, k + at)) ++k;
      if (k < m) {
        at += k - ell;
        memory = -1;
        continue;
      }
      k = ell;
      while (k > memory && At(needle, k) == At(text, k + at)) --k;
      if (k <= memory) return static_cast<std::size_t>(at);
      at += period;
      memory = m - period - 1;
    }
    return std::string_view::npos;
  }
  period = std::max(ell + 1, m - ell - 1) + 1;
  for (Index at = 0; at <= n - m;) {
    Index k = ell + 1;
    while (k < m && At(needle, k) == At(text, k + at)) ++k;
    if (k < m) {
      at += k - ell;
      continue;
    }
    k = ell;
    while (k >= 0 && At(needle, k) == At(text, k + at)) --k;
    if (k < 0) return static_cast<std::size_t>(at);
    at += period;
  }
  return std::string_view::npos;
}

}  // namespace

std::size_t FindSubstring(std::string_view text, std::string_view needle) {
  const std::size_t m = needle.size();
  if (m == 0 || m > text.size()) return std::string_view::npos;
  const char* start = text.data();
  if (m == 1) {
    const void* found = std::memchr(start, needle.front(), text.size());
    return found == nullptr ? std::string_view::npos
                            : static_cast<std::size_t>(static_cast<const char*>(found) - start);
  }
  // Candidates for the first byte, checked at the last byte before the rest is compared. Every
  // compare is charged the needle's whole length; once the charges pass what the scan has covered
  // (plus a few needles' worth), the text is such that only a linear algorithm will do.
  const char* lastCandidate = start + (text.size() - m);
  const char first = needle.front();
  const char last = needle.back();
  std::size_t charged = 0;
  for (const char* at = start; at <= lastCandidate; ++at) {
    at = static_cast<const char*>(
        std::memchr(at, first, static_cast<std::size_t>(lastCandidate - at) + 1));
    if (at == nullptr) return std::string_view::npos;
    if (at[m - 1] != last) continue;
    if (std::memcmp(at + 1, needle.data() + 1, m - 2) == 0) {
      return static_cast<std::size_t>(at - start);
    }
    charged += m;
    std::size_t covered = static_cast<std::size_t>(at - start);
    if (charged > 2 * covered + 4 * m + 64) {
      std::size_t from = covered + 1;
      std::size_t found = TwoWay(text.substr(from), needle);
      return found == std::string_view::npos ? found : from + found;
    }
  }
  return std::string_view::npos;
}

}  // namespace extraction
