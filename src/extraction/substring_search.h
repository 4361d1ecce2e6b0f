// Finding the first occurrence of a byte string in another, in time linear in both lengths whatever
// their content: a common short needle is found with memchr and an in-place compare, and a search
// that starts to cost more than the text it has covered goes on with the two-way algorithm, which
// needs no memory beyond a few positions.
#pragma once

#include <cstddef>
#include <string_view>

namespace extraction {

// The offset of the first occurrence of `needle` in `text`, or npos. An empty needle is never
// found.
std::size_t FindSubstring(std::string_view text, std::string_view needle);

}  // namespace extraction
