// The reference the cutter is tested against, written for plainness, not speed.
// Splits the bytes of a text file, handed over in chunks of any size, into its lines:
// - LF and CR LF end a line; the line end is not part of the line;
// - every other CR is dropped from the line;
// - byte 26 (Ctrl-Z) marks the end of the file: nothing from it on belongs to the input;
// - every other byte, NUL included, is part of the line, and lines have no length limit;
// - a last line without a line end is still a line, a line end at the very end adds no empty line.
// Lines are handed out as views valid only during the call; nothing is allocated per line once the
// buffers for a file's longest line have grown.
#pragma once

#include <cstring>
#include <string>
#include <string_view>

namespace support {

class LineSplitter {
 public:
  static constexpr char kEndOfFileMark = '\x1a';

  // Calls onLine(std::string_view) for every line that `chunk` completes. Returns false once the
  // end-of-file mark has been met; what follows it is ignored.
  template <typename OnLine>
  bool Feed(std::string_view chunk, OnLine&& onLine);

  // Hands out a last line that had no line end, and makes the splitter ready for a new file.
  template <typename OnLine>
  void Finish(OnLine&& onLine);

  // Whether a line has begun that no line end has finished yet.
  bool midLine() const { return midLine_; }

 private:
  std::string_view WithoutCarriageReturns(std::string_view line);
  static bool HasCarriageReturnInsideALine(std::string_view chunk);
  void AppendWithoutCarriageReturns(std::string_view piece);

  std::string pending_;    // the part of a line that began in an earlier chunk, CRs dropped
  std::string compacted_;  // a line of this chunk with CRs inside it, CRs dropped
  bool midLine_ = false;   // a line has begun, even if all it held so far was dropped CRs
  bool ended_ = false;
};

template <typename OnLine>
bool LineSplitter::Feed(std::string_view chunk, OnLine&& onLine) {
  if (ended_) return false;
  if (chunk.empty()) return true;
  if (const void* mark = std::memchr(chunk.data(), kEndOfFileMark, chunk.size())) {
    chunk =
        chunk.substr(0, static_cast<std::size_t>(static_cast<const char*>(mark) - chunk.data()));
    ended_ = true;
  }
  // Most files end their lines in LF or CR LF only; for those a line needs no search for CRs.
  const bool crInside = HasCarriageReturnInsideALine(chunk);
  while (!chunk.empty()) {
    const void* lineFeed = std::memchr(chunk.data(), '\n', chunk.size());
    if (lineFeed == nullptr) {
      AppendWithoutCarriageReturns(chunk);
      midLine_ = true;
      break;
    }
    std::size_t length =
        static_cast<std::size_t>(static_cast<const char*>(lineFeed) - chunk.data());
    std::string_view line = chunk.substr(0, length);
    if (midLine_) {
      AppendWithoutCarriageReturns(line);
      onLine(std::string_view(pending_));
      pending_.clear();
      midLine_ = false;
    } else if (crInside) {
      onLine(WithoutCarriageReturns(line));
    } else {
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      onLine(line);
    }
    chunk.remove_prefix(length + 1);
  }
  return !ended_;
}

template <typename OnLine>
void LineSplitter::Finish(OnLine&& onLine) {
  if (midLine_) onLine(std::string_view(pending_));
  pending_.clear();
  midLine_ = false;
  ended_ = false;
}

}  // namespace support
