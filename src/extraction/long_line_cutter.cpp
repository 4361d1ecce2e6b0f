#include "extraction/long_line_cutter.h"

#include <algorithm>
#include <cstring>

#include "extraction/end_of_file_mark.h"
#include "ports/io_error.h"

namespace extraction {

namespace {

constexpr std::size_t kPage = 4096;

// No line holds LF, CR (dropped) or byte 26 (the input ends there): such a needle is never found.
std::string_view Searchable(const std::string& needle) {
  return needle.find_first_of(kBytesNoLineHolds) == std::string::npos ? std::string_view(needle)
                                                                      : std::string_view();
}

// Drops the CRs of the `size` bytes at `bytes` in place; returns how many bytes are left.
std::size_t DropCarriageReturns(char* bytes, std::size_t size) {
  char* end = bytes + size;
  char* to = static_cast<char*>(std::memchr(bytes, '\r', size));
  if (to == nullptr) return size;
  return static_cast<std::size_t>(std::remove(to, end, '\r') - bytes);
}

}  // namespace

LongLineCutter::LongLineCutter(const TemplateParts& parts, OpenSpillFile openSpill,
                               std::size_t memoryCap, LineEnd lineEnd)
    : lineEnd_(lineEnd),
      prefixFindable_(!Searchable(parts.prefix).empty()),
      prefixLength_(parts.prefix.size()),
      suffixKeep_(Searchable(parts.suffix).empty() ? 0 : parts.suffix.size() - 1),
      prefix_(Searchable(parts.prefix)),
      suffix_(Searchable(parts.suffix)),
      suffixFromStart_(Searchable(parts.suffix)),
      held_(std::move(openSpill), memoryCap) {}

void LongLineCutter::Begin(unsigned long long offset, const ReadAgain* readAgain) {
  phase_ = Phase::kPrefix;
  offset_ = offset;
  length_ = 0;
  readAgain_ = readAgain;
  afterPrefix_ = 0;
  // Without a prefix to look for, the cut starts with the line.
  if (!prefixFindable_) phase_ = Phase::kSuffix;
  prefix_.Reset();
  suffix_.Reset();
  suffixFromStart_.Reset();
  cutWithoutPrefix_ = StreamSearch::kNotFound;
  held_.Clear();
  heldBack_.clear();
}

std::string_view LongLineCutter::WithoutCarriageReturns(std::string_view piece) {
  if (std::memchr(piece.data(), '\r', piece.size()) == nullptr) return piece;
  compacted_.assign(piece);
  compacted_.resize(DropCarriageReturns(compacted_.data(), compacted_.size()));
  return compacted_;
}

void LongLineCutter::Feed(std::string_view piece, const Emit& emit) {
  length_ += piece.size();
  if (phase_ == Phase::kDone || piece.empty()) return;
  std::string_view bytes = WithoutCarriageReturns(piece);
  if (phase_ == Phase::kSuffix) {
    FeedAfterPrefix(bytes, emit);
    return;
  }
  const StreamPosition before = afterPrefix_;  // bytes of the line searched so far
  const StreamPosition at = prefix_.Feed(bytes);
  if (at == StreamSearch::kNotFound) {
    afterPrefix_ += bytes.size();
    // The cut the line has should no prefix come, found while it is read the first time: its
    // end is then known, and no byte after it need be held, nor read again.
    if (cutWithoutPrefix_ == StreamSearch::kNotFound) {
      cutWithoutPrefix_ = suffixFromStart_.Feed(bytes);
      if (readAgain_ == nullptr) {
        held_.Append(
            cutWithoutPrefix_ == StreamSearch::kNotFound
                ? bytes
                : bytes.substr(0, static_cast<std::size_t>(cutWithoutPrefix_ -
                                                           std::min(cutWithoutPrefix_, before))));
      }
    }
    return;
  }
  // The prefix ends within this piece: it would have been found earlier otherwise.
  phase_ = Phase::kSuffix;
  held_.Clear();
  // Within this piece.
  const auto cutStart = static_cast<std::size_t>(at + prefixLength_ - before);
  afterPrefix_ = 0;
  FeedAfterPrefix(bytes.substr(cutStart), emit);
}

bool LongLineCutter::CanPass() const {
  return phase_ == Phase::kDone || (phase_ == Phase::kPrefix && readAgain_ != nullptr);
}

bool LongLineCutter::SeekingSuffixFromStart() const {
  return phase_ == Phase::kPrefix && cutWithoutPrefix_ == StreamSearch::kNotFound &&
         !suffixFromStart_.needle().empty();
}

std::size_t LongLineCutter::PassHead() const {
  if (phase_ != Phase::kPrefix) return 0;
  const std::size_t suffixHead =
      SeekingSuffixFromStart() ? suffixFromStart_.needle().size() - 1 : 0;
  return std::max(prefixLength_ - 1, suffixHead);
}

std::string LongLineCutter::PassedOverBytes() const {
  std::string bytes(kBytesNoLineHolds);
  if (prefixFindable_) bytes.push_back(prefix_.needle().front());
  if (SeekingSuffixFromStart()) bytes.push_back(suffixFromStart_.needle().front());
  return bytes;
}

void LongLineCutter::Pass(unsigned long long count) {
  length_ += count;
  if (phase_ != Phase::kPrefix) return;
  // No occurrence of the prefix, nor of the suffix, begins in these bytes, and one begun before
  // them has ended.
  prefix_.Skip(count);
  suffixFromStart_.Skip(count);
  afterPrefix_ += count;
}

void LongLineCutter::FeedAfterPrefix(std::string_view bytes, const Emit& emit) {
  const StreamPosition before = afterPrefix_;
  afterPrefix_ += bytes.size();
  const StreamPosition at = suffix_.Feed(bytes);
  if (at != StreamSearch::kNotFound) {
    // The held-back bytes start at `before - heldBack_.size()` of the cut; the suffix begins
    // within them or this piece.
    const auto wanted = static_cast<std::size_t>(at - (before - heldBack_.size()));
    std::size_t fromHeld = std::min(wanted, heldBack_.size());
    emit(std::string_view(heldBack_).substr(0, fromHeld));
    emit(bytes.substr(0, wanted - fromHeld));
    heldBack_.clear();
    phase_ = Phase::kDone;
    return;
  }
  // Everything but the last bytes, where a suffix could still begin, is final.
  const std::size_t total = heldBack_.size() + bytes.size();
  const std::size_t ready = total > suffixKeep_ ? total - suffixKeep_ : 0;
  const std::size_t fromHeld = std::min(ready, heldBack_.size());
  emit(std::string_view(heldBack_).substr(0, fromHeld));
  emit(bytes.substr(0, ready - fromHeld));
  heldBack_.erase(0, fromHeld);
  heldBack_.append(bytes.substr(ready - fromHeld));
}

void LongLineCutter::End(char* buffer, std::size_t size, const Emit& emit, const Paced& paced,
                         Room* room) {
  if (phase_ == Phase::kPrefix) {
    // No prefix: the cut is the line up to the suffix found from its start, if any.
    StreamPosition cut =
        cutWithoutPrefix_ == StreamSearch::kNotFound ? afterPrefix_ : cutWithoutPrefix_;
    if (readAgain_ == nullptr) {
      // A suffix found across pieces began in bytes already held.
      held_.Replay(buffer, size, paced, [&](std::string_view bytes) {
        bytes =
            bytes.substr(0, static_cast<std::size_t>(std::min<StreamPosition>(cut, bytes.size())));
        emit(bytes);
        cut -= bytes.size();
        return cut != 0;
      });
    } else {
      for (unsigned long long done = 0; done < length_ && cut != 0;) {
        // Straight into the output where it has room, sparing a copy; else bytes at the same
        // place within a page as in the file, which are copied much faster.
        std::span<char> into;
        if (room != nullptr) {
          into = room->Free();
          into = into.first(std::min(into.size(), size - kPage));
        } else {
          const std::size_t skew = static_cast<std::size_t>((offset_ + done) % kPage);
          into = std::span<char>(buffer + skew, size - skew);
        }
        const std::size_t want =
            static_cast<std::size_t>(std::min<unsigned long long>(into.size(), length_ - done));
        const std::size_t got = (*readAgain_)(offset_ + done, into.data(), want);
        // The line was there a moment ago: the file has shrunk.
        if (got == 0) throw ports::IoError(ports::kReadBeyondEndOfFile);
        done += got;
        const auto kept = static_cast<std::size_t>(
            std::min<StreamPosition>(cut, DropCarriageReturns(into.data(), got)));
        cut -= kept;
        if (room != nullptr) {
          room->Used(kept);
        } else {
          emit(std::string_view(into.data(), kept));
        }
        if (paced) paced();
      }
    }
  } else if (phase_ == Phase::kSuffix) {
    emit(heldBack_);
  }
  emit(std::string_view(lineEnd_.bytes, lineEnd_.size));
  heldBack_.clear();
  held_.Clear();
  phase_ = Phase::kDone;
}

}  // namespace extraction
