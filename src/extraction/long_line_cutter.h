// Cuts one line that is too long to hold, handed to it in pieces as they are read. The cut starts
// after the first prefix, so until one is found nothing need be kept but the bytes where a prefix
// could still begin; after it, every byte is passed on except those where a suffix could still
// begin. Meanwhile the suffix is looked for from the line's start, so that a line that turns out
// to hold no prefix is read again from its start only up to the end of that cut, without a search;
// an input that cannot be read twice replaces that by holding those bytes, in memory up to a cap
// and beyond it in a spill file. Memory is then bounded by the lengths of the prefix, the suffix,
// one piece and the cap, not by the line's.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "extraction/extraction_rule.h"
#include "extraction/held_line.h"
#include "extraction/line_end.h"
#include "extraction/stream_search.h"

namespace extraction {

class LongLineCutter {
 public:
  // Takes cut bytes as they are ready; the view is valid during the call only.
  using Emit = std::function<void(std::string_view)>;
  // Reads the line again: up to `size` bytes from `offset` of the input, fewer only at its end.
  using ReadAgain = std::function<std::size_t(unsigned long long offset, char*, std::size_t size)>;

  // Called after every piece read again; may throw to stop the cut.
  using Paced = std::function<void()>;

  // `openSpill` opens where a held line goes beyond `memoryCap`; empty: it is held in memory.
  explicit LongLineCutter(const TemplateParts& parts, OpenSpillFile openSpill = {},
                          std::size_t memoryCap = HeldLine::kDefaultMemoryCap,
                          LineEnd lineEnd = LineEnd::kCrLf);

  // A line begins at `offset` of the input; without `readAgain` its bytes are held instead.
  void Begin(unsigned long long offset, const ReadAgain* readAgain);
  // The next bytes of the line as read: no LF, CRs not yet dropped.
  void Feed(std::string_view piece, const Emit& emit);
  // Whether the next bytes of the line could be passed over, unseen, were they known to hold none
  // of PassedOverBytes: while the prefix is looked for in a line that can be read again, and once
  // the cut has ended.
  bool CanPass() const;
  // How many of such bytes must still be fed before the rest is passed over: those in which an
  // occurrence of the prefix or suffix begun before them could end.
  std::size_t PassHead() const;
  // The bytes a run of bytes to pass over must hold none of: LF, CR, byte 26, and the first byte
  // of the prefix and of the suffix while they are looked for.
  std::string PassedOverBytes() const;
  // The next `count` bytes of the line, known to hold none of PassedOverBytes, after their head
  // has been fed. Only while CanPass.
  void Pass(unsigned long long count);
  // Free room at the end of the output, where a line read again can be read to straight.
  class Room {
   public:
    virtual ~Room() = default;
    // Never empty.
    virtual std::span<char> Free() = 0;
    // The first `count` bytes of the room now hold output.
    virtual void Used(std::size_t count) = 0;
  };

  // The line has ended: passes on the rest of its cut and the line end. `buffer`, of `size` bytes,
  // more than a page, serves to read the line again, or, with `room`, sets how much is read at
  // once straight to the output's room.
  void End(char* buffer, std::size_t size, const Emit& emit, const Paced& paced,
           Room* room = nullptr);

 private:
  enum class Phase { kPrefix, kSuffix, kDone };

  std::string_view WithoutCarriageReturns(std::string_view piece);
  bool SeekingSuffixFromStart() const;
  void FeedAfterPrefix(std::string_view bytes, const Emit& emit);

  LineEndBytes lineEnd_;
  bool prefixFindable_;
  std::size_t prefixLength_;
  std::size_t suffixKeep_;  // bytes held back: where a suffix could still begin
  StreamSearch prefix_;
  StreamSearch suffix_;
  StreamSearch suffixFromStart_;  // while no prefix is found
  // The length of the cut should the line hold no prefix, once the suffix is found from its start.
  StreamPosition cutWithoutPrefix_ = StreamSearch::kNotFound;
  Phase phase_ = Phase::kPrefix;
  unsigned long long offset_ = 0;
  unsigned long long length_ = 0;  // bytes fed, CRs included
  const ReadAgain* readAgain_ = nullptr;
  // Bytes fed since the prefix, or since the line's start before it: a line may be longer than
  // the address space of a 32-bit build.
  StreamPosition afterPrefix_ = 0;
  HeldLine held_;         // the line, CRs dropped, when it cannot be read again
  std::string heldBack_;  // cut bytes not yet passed on
  std::string compacted_;
};

}  // namespace extraction
