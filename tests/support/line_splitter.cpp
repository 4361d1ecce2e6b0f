#include "support/line_splitter.h"

namespace support {

std::string_view LineSplitter::WithoutCarriageReturns(std::string_view line) {
  if (line.empty()) return line;
  const void* found = std::memchr(line.data(), '\r', line.size());
  if (found == nullptr) return line;
  std::size_t at = static_cast<std::size_t>(static_cast<const char*>(found) - line.data());
  // The usual case, CR LF, needs no copy.
  if (at + 1 == line.size()) return line.substr(0, at);
  compacted_.clear();
  for (char c : line) {
    if (c != '\r') compacted_.push_back(c);
  }
  return compacted_;
}

bool LineSplitter::HasCarriageReturnInsideALine(std::string_view chunk) {
  // A CR in the last byte may or may not start a CR LF in the next chunk: counted as inside.
  if (chunk.empty()) return false;
  if (chunk.back() == '\r') return true;
  const char* bytes = chunk.data();
  // Branch-free, so that the compiler can test many bytes at once.
  unsigned char found = 0;
  for (std::size_t i = 0; i + 1 < chunk.size(); ++i) {
    found |= static_cast<unsigned char>((bytes[i] == '\r') & (bytes[i + 1] != '\n'));
  }
  return found != 0;
}

void LineSplitter::AppendWithoutCarriageReturns(std::string_view piece) {
  while (!piece.empty()) {
    const void* found = std::memchr(piece.data(), '\r', piece.size());
    if (found == nullptr) {
      pending_.append(piece);
      return;
    }
    std::size_t at = static_cast<std::size_t>(static_cast<const char*>(found) - piece.data());
    pending_.append(piece.substr(0, at));
    piece.remove_prefix(at + 1);
  }
}

}  // namespace support
