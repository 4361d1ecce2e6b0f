/*
 * Turns the journal's header and progress records into fixed blocks of 8-byte numbers and back.
 * Each block ends in a checksum of everything before it, and decoding gives nothing when that does
 * not match. The encoders place fields by their order in a list, the decoders by literal offsets,
 * so a change to one has to be made in the other too, along with the format version.
 */
#include "platform/journal_format.h"

#include <algorithm>

namespace platform {

namespace {

constexpr std::array<char, 8> kMagic = {'V', 'o', 'T', 'j', 'r', 'n', 'l', '\0'};
// Raised whenever the layout changes: a journal of another format is never played back.
constexpr unsigned long long kFormatVersion = 4;

// Lowest byte first, by shifts, so the layout does not hang on the machine's byte order: 258 is
// stored as 2, 1 and six zeros.
void PutNumber(char* at, unsigned long long value) {
  for (int i = 0; i < 8; ++i) at[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

unsigned long long GetNumber(const char* at) {
  unsigned long long value = 0;
  // Through unsigned char, as a plain char of 0x80 or more may be negative and would set all the
  // higher bits.
  for (int i = 7; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(at[i]);
  return value;
}

}  // namespace

unsigned long long ChecksumOf(const char* bytes, std::size_t size) {
  Checksum sum;
  sum.Add(std::string_view(bytes, size));
  return sum.Value();
}

std::array<char, kHeaderSize> EncodeHeader(const JournalHeader& header,
                                           unsigned long long bodyChecksum) {
  std::array<char, kHeaderSize> bytes{};
  std::copy(kMagic.begin(), kMagic.end(), bytes.begin());
  const unsigned long long fields[] = {kFormatVersion,
                                       static_cast<unsigned long long>(header.kind),
                                       header.identity.device,
                                       header.identity.inode,
                                       header.incarnation,
                                       header.formerLength,
                                       bodyChecksum};
  // The magic holds the first 8 bytes, so field i goes to 8 * (i + 1): the version to 8, the
  // body's checksum to 56. The header's own checksum follows at 64 and ends the 72 bytes.
  for (std::size_t i = 0; i < std::size(fields); ++i)
    PutNumber(bytes.data() + 8 * (i + 1), fields[i]);
  PutNumber(bytes.data() + kHeaderSize - 8, ChecksumOf(bytes.data(), kHeaderSize - 8));
  return bytes;
}

std::optional<DecodedHeader> DecodeHeader(const char* bytes, std::size_t size) {
  // The size is compared first, which keeps the reads after it inside the buffer.
  if (size != kHeaderSize || !std::equal(kMagic.begin(), kMagic.end(), bytes) ||
      GetNumber(bytes + 8) != kFormatVersion ||
      GetNumber(bytes + kHeaderSize - 8) != ChecksumOf(bytes, kHeaderSize - 8)) {
    return std::nullopt;
  }
  const unsigned long long kind = GetNumber(bytes + 16);
  // Tested before the cast, so that a JournalKind from here is one of the two the playback tells
  // apart.
  if (kind != static_cast<unsigned long long>(JournalKind::kAppend) &&
      kind != static_cast<unsigned long long>(JournalKind::kInPlace)) {
    return std::nullopt;
  }
  DecodedHeader decoded;
  decoded.header.kind = static_cast<JournalKind>(kind);
  decoded.header.identity = {GetNumber(bytes + 24), GetNumber(bytes + 32)};
  decoded.header.incarnation = GetNumber(bytes + 40);
  decoded.header.formerLength = GetNumber(bytes + 48);
  decoded.bodyChecksum = GetNumber(bytes + 56);
  return decoded;
}

std::array<char, kSlotSize> EncodeProgress(const Progress& progress) {
  std::array<char, kSlotSize> bytes{};
  const unsigned long long fields[] = {progress.sequence,
                                       progress.after.size,
                                       progress.after.modified,
                                       progress.written,
                                       progress.changing ? 1ull : 0ull,
                                       progress.low,
                                       progress.high,
                                       progress.headLength,
                                       progress.headChecksum,
                                       progress.moved,
                                       progress.movedChecksum,
                                       progress.leadingLength};
  for (std::size_t i = 0; i < std::size(fields); ++i) PutNumber(bytes.data() + 8 * i, fields[i]);
  // The twelve numbers end at 96; the 32 leading bytes run to 128, where the checksum takes the
  // last 8 of 136.
  std::copy(progress.leading.begin(), progress.leading.end(), bytes.data() + 8 * std::size(fields));
  PutNumber(bytes.data() + kSlotSize - 8, ChecksumOf(bytes.data(), kSlotSize - 8));
  return bytes;
}

std::optional<Progress> DecodeProgress(const char* bytes) {
  // A slot torn by a kill gives nothing here, and the reader falls back on the other one.
  if (GetNumber(bytes + kSlotSize - 8) != ChecksumOf(bytes, kSlotSize - 8)) return std::nullopt;
  Progress progress;
  progress.sequence = GetNumber(bytes);
  progress.after = {GetNumber(bytes + 8), GetNumber(bytes + 16)};
  progress.written = GetNumber(bytes + 24);
  progress.changing = GetNumber(bytes + 32) != 0;
  progress.low = GetNumber(bytes + 40);
  progress.high = GetNumber(bytes + 48);
  progress.headLength = GetNumber(bytes + 56);
  progress.headChecksum = GetNumber(bytes + 64);
  progress.moved = GetNumber(bytes + 72);
  progress.movedChecksum = GetNumber(bytes + 80);
  progress.leadingLength = static_cast<std::size_t>(GetNumber(bytes + 88));
  std::copy(bytes + 96, bytes + 96 + kLeadingSize, progress.leading.begin());
  // Limits hold even where the checksum matches: the playback sizes a buffer by headLength and
  // reads up to leadingLength bytes into an array of kLeadingSize.
  if (progress.sequence == 0 || progress.headLength > kHeadSize ||
      progress.leadingLength > kLeadingSize) {
    return std::nullopt;
  }
  return progress;
}

}  // namespace platform
