// The substring search, and the search of a stream in pieces, against the library's find.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "extraction/stream_search.h"
#include "extraction/substring_search.h"
#include "reference_cut.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  FuzzedDataProvider data(bytes, size);
  const std::string needle = data.ConsumeRandomLengthString(64);
  const std::size_t pieceSize = data.ConsumeIntegralInRange<std::size_t>(1, 64);
  const std::string text = data.ConsumeRemainingBytesAsString();
  // find gives 0 for an empty needle, but both searches count it as not found, so the expected
  // value for it is set to npos by hand.
  const std::size_t expected =
      needle.empty() ? std::string_view::npos : std::string_view(text).find(needle);
  if (extraction::FindSubstring(text, needle) != expected) std::abort();
  extraction::StreamSearch stream(needle);
  extraction::StreamPosition found = extraction::StreamSearch::kNotFound;
  // Pieces can be shorter than the needle, so a match may span several. With the needle "abc" and
  // pieces of 2, "xabc" comes as "xa" and "bc", and the answer must be 1, counted from the start
  // of the stream.
  for (std::size_t at = 0; at < text.size() && found == extraction::StreamSearch::kNotFound;
       at += pieceSize) {
    found = stream.Feed(std::string_view(text).substr(at, pieceSize));
  }
  if (found != (expected == std::string_view::npos ? extraction::StreamSearch::kNotFound
                                                   : extraction::StreamPosition{expected})) {
    std::abort();
  }
  return 0;
}
