/*
 * Chooses between memory and a scratch file by the length found when keeping starts; from then on
 * copy_ tells Read where the bytes are, and length_ bounds it.
 */
#include "platform/former_bytes.h"

#include <algorithm>
#include <utility>

#include "platform/copy_range.h"

namespace platform {

namespace {

constexpr unsigned long long kInMemoryAtMost = 1ull << 20;
constexpr std::size_t kCopyChunk = std::size_t{1} << 20;

}  // namespace

unsigned long long FormerBytes::Keep(FileHandle reader) {
  const unsigned long long length = ops_.EndOffset(reader);
  if (length <= kInMemoryAtMost) {
    inMemory_.resize(static_cast<std::size_t>(length));
    // Cut to what the read brought, so that a file shortened meanwhile leaves no zeros at the end.
    inMemory_.resize(ops_.ReadAt(reader, 0, inMemory_.data(), inMemory_.size()));
    length_ = inMemory_.size();
    return length_;
  }
  copy_ = ops_.OpenScratch();
  std::string chunk(kCopyChunk, '\0');
  length_ = CopyRange(ops_, reader, 0, copy_, 0, kToTheEnd, chunk);
  return length_;
}

std::size_t FormerBytes::Read(unsigned long long offset, char* buffer, std::size_t size) const {
  if (offset >= length_) return 0;
  // The subtraction cannot wrap, as offset is below length_: of 10 bytes kept, 8 asked for at 6
  // give 4.
  size = static_cast<std::size_t>(std::min<unsigned long long>(size, length_ - offset));
  if (copy_ != kNoFile) return ops_.ReadAt(copy_, offset, buffer, size);
  std::copy_n(inMemory_.data() + offset, size, buffer);
  return size;
}

void FormerBytes::Close() noexcept { ops_.CloseQuietly(std::exchange(copy_, kNoFile)); }

}  // namespace platform
