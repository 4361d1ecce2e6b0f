#include "extraction/line_range.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <optional>
#include <vector>

#include "ports/io_error.h"

namespace extraction {

namespace {

// A line end is looked for a page at a time at first, so that a part reads little past its last
// line, then in growing pieces through a long line.
constexpr std::size_t kFirstScanPiece = 4096;
constexpr std::size_t kScanPiece = 64 * 1024;

// The offset just after the first LF in [from, until) of `whole`, or nothing when there is none.
std::optional<unsigned long long> AfterLineFeed(const CutInput& whole, unsigned long long from,
                                                unsigned long long until,
                                                std::vector<char>& buffer) {
  std::size_t piece = kFirstScanPiece;
  while (from < until) {
    const std::size_t want =
        static_cast<std::size_t>(std::min<unsigned long long>(piece, until - from));
    piece = std::min(piece * 2, buffer.size());
    const std::size_t got = whole.readAgain(from, buffer.data(), want);
    if (got == 0) throw ports::IoError(ports::kReadBeyondEndOfFile);
    if (const void* lineFeed = std::memchr(buffer.data(), '\n', got)) {
      return from + static_cast<std::size_t>(static_cast<const char*>(lineFeed) - buffer.data()) +
             1;
    }
    from += got;
  }
  return std::nullopt;
}

}  // namespace

CutInput LinesInRange(const CutInput& whole, ByteRange range) {
  const unsigned long long length = *whole.length;
  const unsigned long long end = std::min(range.end, length);
  std::vector<char> buffer(kScanPiece);
  unsigned long long first = end;
  unsigned long long last = end;
  if (range.start < end) {
    // A line starts at p exactly when p is 0 or the byte at p - 1 is an LF.
    first =
        range.start == 0 ? 0 : AfterLineFeed(whole, range.start - 1, end - 1, buffer).value_or(end);
    if (first < end && end < length) {
      last = AfterLineFeed(whole, end - 1, length, buffer).value_or(length);
    }
  }
  CutInput part;
  const unsigned long long size = last - first;
  part.length = size;
  // Never a byte past the part, even where the engine asks for more: it may look past an input's
  // end, where this one's is the next part's start.
  part.readAgain = [readAgain = whole.readAgain, first, size](unsigned long long offset, char* to,
                                                              std::size_t most) -> std::size_t {
    if (offset >= size) return 0;
    return readAgain(first + offset, to,
                     static_cast<std::size_t>(std::min<unsigned long long>(most, size - offset)));
  };
  part.read = [readAgain = part.readAgain, position = 0ULL](char* to, std::size_t most) mutable {
    const std::size_t got = readAgain(position, to, most);
    position += got;
    return got;
  };
  return part;
}

std::vector<ByteRange> PlanRanges(unsigned long long length, unsigned count) {
  std::vector<ByteRange> ranges;
  if (count == 0) return ranges;
  ranges.reserve(count);
  // Split as count parts of length / count, the remainder spread one byte each over the first.
  const unsigned long long size = length / count;
  const unsigned long long extra = length % count;
  unsigned long long start = 0;
  for (unsigned i = 0; i < count; ++i) {
    const unsigned long long end = start + size + (i < extra ? 1 : 0);
    ranges.push_back({start, end});
    start = end;
  }
  return ranges;
}

}  // namespace extraction
