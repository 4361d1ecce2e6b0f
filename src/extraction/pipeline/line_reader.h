// What the two readers of the pipeline share: reading the input in pieces while following its
// last complete line, and cutting a line too long for a block piece by piece as it is read, into
// slots of the sink.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "extraction/chunk_buffer.h"
#include "extraction/cut_input.h"
#include "extraction/end_of_file_mark.h"
#include "extraction/extraction_rule.h"
#include "extraction/last_line_tracker.h"
#include "extraction/long_line_cutter.h"
#include "extraction/pipeline/block_layout.h"
#include "extraction/pipeline/look_ahead.h"
#include "extraction/pipeline/precut_output.h"
#include "extraction/pipeline/slot.h"
#include "extraction/pipeline/slot_sink.h"
#include "ports/io_error.h"
#include "ports/run_progress.h"

namespace extraction::pipeline {

// The line being read, as the writing thread may show it.
struct SharedLine {
  std::mutex mutex;
  std::string line;
  bool seen = false;
};

// Whether a pipe's block is filled before it is handed on, however slowly the pipe brings its
// bytes (a writer that is slow for a moment then holds up no reading, and a pipe is drained while
// its writer is still there), or handed on after each read, so that a run on one thread still
// hears from its caller in time.
enum class PipeBlocks { kFilled, kEachRead };

class LineReader {
 public:
  virtual ~LineReader() = default;
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // Reads the whole input into the sink; failures are thrown.
  virtual void Run() = 0;

  // Keeps `shared` up to date with the last complete line read, for another thread to show.
  void ShareLineWith(SharedLine& shared) { shared_ = &shared; }

  // Placing, this follows a long line alone: the lines before it are the writer's to know.
  const LastLineTracker& tracker() const { return tracker_; }
  // Whether the input ended before the length counted when it was opened.
  bool shrank() const { return shrank_; }
  // Whether a byte 26 was read, which ends the input there.
  bool metEndOfFileMark() const { return markMet_; }

 protected:
  // How the input is read: in order, or at the reader's offset, which a placer moves.
  enum class Reads { kInOrder, kAtOffsets };

  // `lookAheadThreads`: how many threads may read ahead through a long line (see LookAhead), when
  // the reader places.
  LineReader(const CutInput& input, const TemplateParts& parts, LineEnd lineEnd,
             const Layout& layout, SlotSink& sink, Reads reads, PipeBlocks pipeBlocks,
             unsigned lookAheadThreads = 0)
      : input_(input),
        layout_(layout),
        sink_(sink),
        wholeBlocks_(pipeBlocks == PipeBlocks::kFilled),
        placing_(reads == Reads::kAtOffsets),
        lookAheadThreads_(placing_ ? lookAheadThreads : 0),
        longLine_(parts, input.openSpill, HeldLine::kDefaultMemoryCap, lineEnd) {}

  [[noreturn]] void Shrank() {
    shrank_ = true;
    throw ports::IoError(ports::kReadBeyondEndOfFile);
  }

  // Reads into `at` until `room` is full, or once for an input of unknown length, which hands
  // over what it has; fewer bytes only at the end of the input.
  std::size_t Fill(char* at, std::size_t room) {
    std::size_t filled = 0;
    while (filled < room && !ended_) {
      std::size_t want = room - filled;
      if (input_.length) {
        if (offset_ >= *input_.length) {
          ended_ = true;
          break;
        }
        want =
            static_cast<std::size_t>(std::min<unsigned long long>(want, *input_.length - offset_));
      }
      std::size_t got = ReadSome(at + filled, want);
      if (got == 0) {
        if (input_.length) Shrank();
        ended_ = true;
        break;
      }
      if (const void* mark = std::memchr(at + filled, kEndOfFileMark, got)) {
        got = static_cast<std::size_t>(static_cast<const char*>(mark) - (at + filled));
        ended_ = true;
        markMet_ = true;
      }
      tracker_.Follow(std::string_view(at + filled, got));
      filled += got;
      offset_ += got;
      // Before a pipe's block is handed on too: a line that never ends hands on no block.
      sink_.Read();
      if (!input_.length) {
        if (!wholeBlocks_) break;
        Publish();
      }
    }
    Publish();
    return filled;
  }

  std::size_t ReadSome(char* at, std::size_t size) {
    if (placing_) return input_.readAgain(offset_, at, size);
    if (!input_.readWithin) return input_.read(at, size);
    for (;;) {
      if (std::optional<std::size_t> got =
              input_.readWithin(at, size, ports::kProgressInterval / 2)) {
        return *got;
      }
      sink_.Waiting();
    }
  }

  // Cuts the line whose first `first` bytes are in the line buffer and which begins at `offset`
  // of the input. Returns what was read after it.
  std::string_view CutLongLine(std::size_t first, unsigned long long offset) {
    PrecutOutput output(sink_, layout_.OutputSize());
    LongLineCutter::Emit emit = [&output](std::string_view bytes) { output.Append(bytes); };
    longLine_.Begin(offset, input_.readAgain ? &input_.readAgain : nullptr);
    char* buffer = lineBuffer_->get();
    std::string_view piece(buffer, first);
    std::string_view after;
    LookAhead* ahead = nullptr;  // once looking ahead
    // However the line ends, the threads read no further through it.
    struct Finished {
      LookAhead*& ahead;
      ~Finished() {
        if (ahead != nullptr) ahead->Finish();
      }
    } finished{ahead};
    for (;;) {
      longLine_.Feed(piece, emit);
      if (ended_) break;
      std::size_t room = std::min(layout_.block, kLongLinePiece);
      bool passing = false;
      if (!ahead && lookAheadThreads_ != 0 && offset_ - offset >= kLookAheadAfter &&
          longLine_.CanPass() && longLine_.PassHead() < LookAhead::kStretch / 2) {
        if (!lookAhead_) lookAhead_ = std::make_unique<LookAhead>(input_, lookAheadThreads_);
        ahead = lookAhead_.get();
        ahead->Start(offset_, longLine_.PassedOverBytes());
      }
      if (ahead) {
        // Pieces are read up to each stretch's start, where the stretch is passed over if clean.
        if (offset_ == ahead->NextStart()) {
          passing = ahead->TakeNext([this] { sink_.Read(); }) && longLine_.CanPass();
          if (passing) room = std::max(longLine_.PassHead(), LastLineTracker::kShownLimit);
        }
        room = static_cast<std::size_t>(
            std::min<unsigned long long>(room, ahead->NextStart() - offset_));
      }
      std::size_t got = Fill(buffer, room);
      if (const void* lineFeed = std::memchr(buffer, '\n', got)) {
        std::size_t end = static_cast<std::size_t>(static_cast<const char*>(lineFeed) - buffer);
        longLine_.Feed(std::string_view(buffer, end), emit);
        after = std::string_view(buffer + end + 1, got - end - 1);
        break;
      }
      piece = std::string_view(buffer, got);
      if (passing && !ended_) {
        // The head is read, for the prefix and the line shown; the rest only counted.
        longLine_.Feed(piece, emit);
        piece = {};
        if (longLine_.CanPass()) {
          const unsigned long long rest = ahead->NextStart() - offset_;
          longLine_.Pass(rest);
          offset_ += rest;
        }
      }
    }
    if (ahead != nullptr) ahead->Finish();
    ahead = nullptr;
    const std::size_t againSize = std::min(layout_.block, kLongLinePiece) + kPage;
    if (!againBuffer_) againBuffer_ = std::make_unique<ChunkBuffer>(againSize);
    try {
      longLine_.End(
          againBuffer_->get(), againSize, emit, [this] { sink_.Read(); }, &output);
    } catch (const ports::IoError& error) {
      // Reading the line again found less of it than there was: the input has shrunk.
      if (error.code() == ports::kReadBeyondEndOfFile) shrank_ = true;
      throw;
    }
    output.Finish(tracker_.LastLine());
    return after;
  }

  void Publish() {
    if (shared_ == nullptr) return;
    const std::string* line = tracker_.LastLine();
    std::lock_guard lock(shared_->mutex);
    shared_->seen = line != nullptr;
    if (line != nullptr) shared_->line.assign(*line);
  }

  const CutInput& input_;
  Layout layout_;
  SlotSink& sink_;
  SharedLine* shared_ = nullptr;
  bool wholeBlocks_;
  bool placing_;
  unsigned lookAheadThreads_;
  LongLineCutter longLine_;
  LastLineTracker tracker_;
  std::unique_ptr<ChunkBuffer> lineBuffer_;   // a long line's pieces
  std::unique_ptr<ChunkBuffer> againBuffer_;  // a long line read again
  std::unique_ptr<LookAhead> lookAhead_;      // threads, once a line was long enough for them
  unsigned long long offset_ = 0;             // bytes read so far
  bool ended_ = false;
  bool shrank_ = false;
  bool markMet_ = false;
};

inline void ReportReadFailure(bool shrank, const std::string* lastLine, const CutReport& report) {
  if (shrank) {
    if (report.shrank) report.shrank();
  } else if (report.readFailed) {
    report.readFailed(lastLine);
  }
}

// `before`: the last line complete before the reader's current one, when the reader places.
inline void ReportReadFailure(const LineReader& reader, const CutReport& report,
                              const std::string* before = nullptr) {
  const std::string* line = reader.tracker().LastLine();
  ReportReadFailure(reader.shrank(), line != nullptr ? line : before, report);
}

}  // namespace extraction::pipeline
