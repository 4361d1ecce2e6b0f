/*
 * Reads and writes in turn, each piece no larger than the caller's buffer, with one running count
 * moving both offsets.
 */
#include "platform/copy_range.h"

#include <algorithm>

namespace platform {

unsigned long long CopyRange(ResultFileOps& ops, FileHandle from, unsigned long long fromOffset,
                             FileHandle to, unsigned long long toOffset, unsigned long long length,
                             std::string& buffer,
                             const std::function<void(std::string_view)>& seen) {
  unsigned long long copied = 0;
  while (copied < length) {
    // With kToTheEnd the buffer's size decides. A source of 2.5 MiB through 1 MiB takes three
    // reads, and the short third ends the loop.
    const std::size_t want =
        static_cast<std::size_t>(std::min<unsigned long long>(buffer.size(), length - copied));
    const std::size_t got = ops.ReadAt(from, fromOffset + copied, buffer.data(), want);
    if (got == 0) break;
    const std::string_view piece(buffer.data(), got);
    if (seen) seen(piece);
    if (to != kNoFile) ops.WriteAt(to, toOffset + copied, piece);
    copied += got;
    if (got < want) break;
  }
  return copied;
}

}  // namespace platform
