// How a journal is laid out on the disk: what the run that keeps one writes and the next run reads
// back, with the format version that keeps a journal of another layout from ever being played
// back. Only the journal's own files use it.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "platform/journal.h"

namespace platform {

// The header's fields, 8 bytes each: magic, version, kind, device, inode, incarnation, former
// length, checksum of the kept bytes, checksum of the fields before it.
inline constexpr std::size_t kHeaderFields = 9;
inline constexpr std::size_t kHeaderSize = kHeaderFields * 8;
// A progress slot's fields: sequence, size, modified, written, changing, low, high, the length and
// checksum of the run's first bytes, the length and checksum of another program's lines an
// append's playback keeps in the body while it moves them, the length and the bytes (four fields)
// of the front of the write under way, checksum.
inline constexpr std::size_t kSlotFields = 17;
inline constexpr std::size_t kSlotSize = kSlotFields * 8;
inline constexpr std::size_t kFirstSlot = 80;
inline constexpr std::size_t kBodyOffset = 512;
static_assert(kFirstSlot >= kHeaderSize && kFirstSlot + 2 * kSlotSize <= kBodyOffset);

// How many of an append's first bytes the progress record vouches for: what tells the run's own
// bytes from another file's after the result was replaced.
inline constexpr std::size_t kHeadSize = 4096;
// How much of the front of an append's write under way the progress record holds: what tells
// bytes that write got to put after the run's known end from another program's appended there.
inline constexpr std::size_t kLeadingSize = 32;

// A 64-bit checksum taken eight bytes at a time, whatever pieces the bytes come in. It guards
// against a torn or cut journal and a wrong one, not against a forger: nobody but the journal's
// owner can write it.
class Checksum {
 public:
  void Add(std::string_view bytes) {
    for (char byte : bytes) {
      pending_ |= static_cast<unsigned long long>(static_cast<unsigned char>(byte)) << (8 * count_);
      if (++count_ == 8) Mix();
    }
  }
  unsigned long long Value() const {
    Checksum last = *this;
    last.pending_ ^= 0x80ull << (8 * last.count_) | (length_ + count_);
    last.Mix();
    return last.state_;
  }

 private:
  void Mix() {
    state_ = (state_ ^ pending_) * 0x9E3779B97F4A7C15ull;
    state_ ^= state_ >> 29;
    length_ += 8;
    pending_ = 0;
    count_ = 0;
  }
  unsigned long long state_ = 0xCBF29CE484222325ull;
  unsigned long long pending_ = 0;
  unsigned long long length_ = 0;
  unsigned count_ = 0;
};

unsigned long long ChecksumOf(const char* bytes, std::size_t size);

std::array<char, kHeaderSize> EncodeHeader(const JournalHeader& header,
                                           unsigned long long bodyChecksum);

struct DecodedHeader {
  JournalHeader header;
  unsigned long long bodyChecksum = 0;
};

std::optional<DecodedHeader> DecodeHeader(const char* bytes, std::size_t size);

struct Progress {
  unsigned long long sequence = 0;
  FileState after;
  unsigned long long written = 0;
  bool changing = false;
  unsigned long long low = 0;
  unsigned long long high = 0;
  unsigned long long headLength = 0;
  unsigned long long headChecksum = 0;
  // An append's playback under way: how many bytes of another program's lines the body holds, to
  // go where the run's own bytes began.
  unsigned long long moved = 0;
  unsigned long long movedChecksum = 0;
  // The front of the write under way, while `changing` for an append's write.
  std::size_t leadingLength = 0;
  std::array<char, kLeadingSize> leading{};
};

std::array<char, kSlotSize> EncodeProgress(const Progress& progress);
std::optional<Progress> DecodeProgress(const char* bytes);

}  // namespace platform
