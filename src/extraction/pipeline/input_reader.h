// Reads the input into blocks of whole lines for the pipeline, or places them when the input can
// be read at any offset, and cuts a line too long for a block itself.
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
#include "extraction/cut_lines.h"
#include "extraction/end_of_file_mark.h"
#include "extraction/extraction_rule.h"
#include "extraction/io_error.h"
#include "extraction/last_line_tracker.h"
#include "extraction/long_line_cutter.h"
#include "extraction/pipeline/block_layout.h"
#include "extraction/pipeline/placed_block.h"
#include "extraction/pipeline/precut_output.h"
#include "extraction/pipeline/slot.h"
#include "extraction/pipeline/slot_sink.h"
#include "extraction/run_progress.h"

namespace extraction::pipeline {

// The line being read, as the writing thread may show it.
struct SharedLine {
  std::mutex mutex;
  std::string line;
  bool seen = false;
};

// Reads the input once, in order, into blocks that end at a line end: the part of a line that
// runs past a block is carried into the next, and a line too long to carry is cut here, piece by
// piece, as it is read, into slots of the sink.
//
// An input that can be read at any offset is placed instead: only the bytes around each block's
// end are read here, and the threads that cut the blocks read them, so that no one thread copies
// the whole input. A line too long for a block is still read and cut here.
// Where the blocks come from: read in order here, or only placed here and read by their cutters.
enum class BlockSource { kReadInOrder, kPlaced };
// Whether a pipe's block is filled before it is handed on, however slowly the pipe brings its
// bytes (a writer that is slow for a moment then holds up no reading, and a pipe is drained while
// its writer is still there), or handed on after each read, so that a run on one thread still
// hears from its caller in time.
enum class PipeBlocks { kFilled, kEachRead };

class Reader {
 public:
  Reader(const CutInput& input, const TemplateParts& parts, const Layout& layout, SlotSink& sink,
         BlockSource source, PipeBlocks pipeBlocks)
      : input_(input),
        layout_(layout),
        sink_(sink),
        wholeBlocks_(pipeBlocks == PipeBlocks::kFilled),
        placing_(source == BlockSource::kPlaced),
        longLine_(parts, input.openSpill) {
    carry_.reserve(layout.carry);
  }

  // Keeps `shared` up to date with the last complete line read, for another thread to show.
  void ShareLineWith(SharedLine& shared) { shared_ = &shared; }

  void Run() {
    if (placing_) {
      Place();
      return;
    }
    Slot* slot = &sink_.Acquire();
    std::string_view spill;  // bytes after a long line, read with it
    for (;;) {
      char* data = slot->input.get() + layout_.carry;
      char* begin = data - carry_.size();
      std::memcpy(begin, carry_.data(), carry_.size());
      if (!spill.empty()) std::memcpy(data, spill.data(), spill.size());
      std::size_t size = carry_.size() + spill.size();
      size += Fill(data + spill.size(), layout_.block - spill.size());
      carry_.clear();
      spill = {};
      if (ended_) {
        slot->block = std::string_view(begin, size);
        sink_.Submit(*slot);
        return;
      }
      std::size_t complete = 0;
      if (std::memchr(begin, '\n', size) != nullptr) {
        complete = std::string_view(begin, size).rfind('\n') + 1;
      }
      const std::size_t tail = size - complete;
      slot->block = std::string_view(begin, complete);
      if (tail <= layout_.carry) {
        carry_.assign(begin + complete, tail);
        sink_.Submit(*slot);
      } else {
        if (!lineBuffer_)
          lineBuffer_ = std::make_unique<ChunkBuffer>(layout_.carry + layout_.block);
        std::memcpy(lineBuffer_->get(), begin + complete, tail);
        sink_.Submit(*slot);
        spill = CutLongLine(tail, offset_ - tail);
        if (ended_ && spill.empty()) return;
      }
      slot = &sink_.Acquire();
    }
  }

  // Placing, this follows a long line alone: the lines before it are the writer's to know.
  const LastLineTracker& tracker() const { return tracker_; }
  // Whether the input ended before the length counted when it was opened.
  bool shrank() const { return shrank_; }

 private:
  void Place() {
    const unsigned long long length = *input_.length;
    unsigned long long start = 0;
    while (start < length) {
      const unsigned long long end = std::min<unsigned long long>(start + layout_.block, length);
      std::size_t size = static_cast<std::size_t>(end - start);
      std::exception_ptr failure;
      bool longLine = false;
      if (end < length) {
        try {
          std::optional<std::size_t> lineEnd = LastLineEnd(start, size);
          longLine = !lineEnd;
          if (lineEnd) size = *lineEnd + 1;
        } catch (const IoError&) {
          failure = std::current_exception();
        }
      }
      if (longLine) {
        const std::string_view after =
            CutLongLine(static_cast<std::size_t>(offset_ - start), start);
        if (ended_ && after.empty()) return;
        // What follows the line is placed again; a byte 26 in it is found again by its cutter.
        ended_ = false;
        start = offset_ - after.size();
        continue;
      }
      Slot& slot = sink_.Acquire();
      slot.readFrom = start;
      slot.readSize = size;
      slot.placingFailed = failure;
      slot.shrank = failure && shrank_;
      sink_.Submit(slot);
      if (failure || endsAtMark_) return;
      start += size;
    }
  }

  // Where the last line end of the `size` bytes at `start` lies among them, or the byte 26 that
  // ends the input; nothing when there is neither, which leaves them in the line buffer, read. A
  // block's end is looked for in its last bytes first, which for short lines is all it takes.
  std::optional<std::size_t> LastLineEnd(unsigned long long start, std::size_t size) {
    char probe[kLineEndProbe];
    const std::size_t near = std::min(size, sizeof probe);
    std::size_t probed = 0;
    if (!ReadFullyAt(input_, start + (size - near), probe, near, probed)) Shrank();
    const std::size_t found = std::string_view(probe, near).rfind('\n');
    if (found != std::string_view::npos) return size - near + found;
    // A long line, or one that ends further back: the bytes are read in order, as they would be
    // for a long line, so that one is cut from them at once.
    tracker_ = LastLineTracker();
    offset_ = start;
    if (!lineBuffer_) lineBuffer_ = std::make_unique<ChunkBuffer>(layout_.carry + layout_.block);
    const std::size_t got = Fill(lineBuffer_->get(), size);
    // A byte 26 ends the input there, at a line's start or inside one: the block runs up to it,
    // the mark included, so that its cutter finds it again, and nothing after it is placed.
    if (got < size) {
      endsAtMark_ = true;
      return got;
    }
    const std::size_t lineEnd = std::string_view(lineBuffer_->get(), got).rfind('\n');
    if (lineEnd == std::string_view::npos) return std::nullopt;
    ended_ = false;
    return lineEnd;
  }

  [[noreturn]] void Shrank() {
    shrank_ = true;
    throw IoError(kReadBeyondEndOfFile);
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
      if (std::optional<std::size_t> got = input_.readWithin(at, size, kProgressInterval / 2)) {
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
    for (;;) {
      longLine_.Feed(piece, emit);
      if (ended_) break;
      std::size_t got = Fill(buffer, std::min(layout_.block, kLongLinePiece));
      if (const void* lineFeed = std::memchr(buffer, '\n', got)) {
        std::size_t end = static_cast<std::size_t>(static_cast<const char*>(lineFeed) - buffer);
        longLine_.Feed(std::string_view(buffer, end), emit);
        after = std::string_view(buffer + end + 1, got - end - 1);
        break;
      }
      piece = std::string_view(buffer, got);
    }
    const std::size_t againSize = std::min(layout_.block, kLongLinePiece) + kPage;
    if (!againBuffer_) againBuffer_ = std::make_unique<ChunkBuffer>(againSize);
    try {
      longLine_.End(againBuffer_->get(), againSize, emit, [this] { sink_.Read(); });
    } catch (const IoError& error) {
      // Reading the line again found less of it than there was: the input has shrunk.
      if (error.code() == kReadBeyondEndOfFile) shrank_ = true;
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
  LongLineCutter longLine_;
  LastLineTracker tracker_;
  std::string carry_;
  std::unique_ptr<ChunkBuffer> lineBuffer_;   // a long line's pieces
  std::unique_ptr<ChunkBuffer> againBuffer_;  // a long line read again
  unsigned long long offset_ = 0;             // bytes read so far
  bool ended_ = false;
  bool shrank_ = false;
  bool endsAtMark_ = false;  // placing: the last block placed ends with a byte 26
};

inline void ReportReadFailure(bool shrank, const std::string* lastLine, const CutReport& report) {
  if (shrank) {
    if (report.shrank) report.shrank();
  } else if (report.readFailed) {
    report.readFailed(lastLine);
  }
}

// `before`: the last line complete before the reader's current one, when the reader places.
inline void ReportReadFailure(const Reader& reader, const CutReport& report,
                              const std::string* before = nullptr) {
  const std::string* line = reader.tracker().LastLine();
  ReportReadFailure(reader.shrank(), line != nullptr ? line : before, report);
}

}  // namespace extraction::pipeline
