#include "extraction/cut_lines.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "extraction/block_cutter.h"
#include "extraction/chunk_buffer.h"
#include "extraction/io_error.h"
#include "extraction/last_line_tracker.h"
#include "extraction/run_progress.h"
#include "platform/processor_count.h"

namespace extraction {

namespace {

constexpr std::size_t kBlockSize = std::size_t{1} << 20;
// A line up to this long is carried into the next block; a longer one is cut piece by piece.
constexpr std::size_t kCarryLimit = std::size_t{64} << 10;
constexpr std::size_t kPage = ChunkBuffer::kAlignment;
constexpr unsigned kMaxWorkers = 8;
constexpr char kEndOfFileMark = '\x1a';
// How much of a block's end is read first to find its last line end.
constexpr std::size_t kLineEndProbe = 4096;
// A line too long for a block is read on in pieces this long, which the several passes over each
// find in the second-level cache.
constexpr std::size_t kLongLinePiece = std::size_t{128} << 10;

struct Layout {
  std::size_t block;
  std::size_t carry;

  // Room for a carried line, a block read, and what the cutter reads past its end.
  std::size_t InputSize() const { return carry + block + BlockCutter::kReadPast; }
  std::size_t OutputSize() const { return 2 * (carry + block) + 2 + BlockCutter::kWritePast; }
};

// An input that fits in one block is read into a buffer of its own size.
Layout LayoutFor(const std::optional<unsigned long long>& length) {
  if (length && *length <= kBlockSize) {
    std::size_t block = (static_cast<std::size_t>(*length) / kPage + 1) * kPage;
    return {block, std::min(block, kCarryLimit)};
  }
  return {kBlockSize, kCarryLimit};
}

// Reads the `size` bytes at `offset` of an input that can be read again, counting them into
// `got` as they come, so that it stays right when a read fails. False when the input ends first:
// it has shrunk.
bool ReadFullyAt(const CutInput& input, unsigned long long offset, char* buffer, std::size_t size,
                 std::size_t& got) {
  while (got < size) {
    const std::size_t read = input.readAgain(offset + got, buffer + got, size - got);
    if (read == 0) return false;
    got += read;
  }
  return true;
}

// One block on its way from the reader to the writer: whole lines to cut, or output the reader
// has cut itself (pieces of a long line). A block of a file is only placed by the reader, and read
// by the thread that cuts it.
struct Slot {
  explicit Slot(const Layout& layout) : input(layout.InputSize()), output(layout.OutputSize()) {}

  void Clear() {
    block = {};
    outputSize = 0;
    precut = false;
    done = false;
    error = nullptr;
    readFrom = 0;
    readSize = 0;
    placingFailed = nullptr;
    readFailed = false;
    shrank = false;
    endsInput = false;
    lineSeen = false;
  }

  ChunkBuffer input;
  ChunkBuffer output;
  std::string_view block;
  std::size_t outputSize = 0;
  bool precut = false;
  bool done = false;
  std::exception_ptr error;
  // A placed block: where it begins in the input and how long it is.
  unsigned long long readFrom = 0;
  std::size_t readSize = 0;
  // Why the reader could not find the block's end: the block fails so once it is read.
  std::exception_ptr placingFailed;
  bool readFailed = false;  // `error` is the input's
  bool shrank = false;      // the input ended before its length counted
  bool endsInput = false;   // a byte 26 in the block ends the input
  // The start of the last complete line up to the block's end, or up to its failure, if any.
  bool lineSeen = false;
  std::string lastLine;
};

// Gathers cut bytes into slots of output, for a line the reader cuts itself.
template <typename Sink>
class PrecutOutput {
 public:
  PrecutOutput(Sink& sink, std::size_t capacity) : sink_(sink), capacity_(capacity) {}

  void Append(std::string_view bytes) {
    while (!bytes.empty()) {
      if (slot_ == nullptr) {
        slot_ = &sink_.Acquire();
        slot_->precut = true;
      }
      std::size_t count = std::min(bytes.size(), capacity_ - slot_->outputSize);
      std::memcpy(slot_->output.get() + slot_->outputSize, bytes.data(), count);
      slot_->outputSize += count;
      bytes.remove_prefix(count);
      if (slot_->outputSize == capacity_) Finish();
    }
  }
  // With the line the output ends, which the writer shows once it has written it.
  void Finish(const std::string* endedLine = nullptr) {
    if (endedLine != nullptr) {
      if (slot_ == nullptr) {
        slot_ = &sink_.Acquire();
        slot_->precut = true;
      }
      slot_->lineSeen = true;
      slot_->lastLine.assign(*endedLine);
    }
    if (slot_ == nullptr) return;
    Slot& slot = *slot_;
    slot_ = nullptr;
    sink_.Submit(slot);
  }

 private:
  Sink& sink_;
  std::size_t capacity_;
  Slot* slot_ = nullptr;
};

// Thrown in the reader when the writer has given up, to end its thread.
struct ReaderStopped {};

// The line being read, as the writing thread may show it.
struct SharedLine {
  std::mutex mutex;
  std::string line;
  bool seen = false;
};

// Reads the input once, in order, into blocks that end at a line end: the part of a line that
// runs past a block is carried into the next, and a line too long to carry is cut here, piece by
// piece, as it is read. `Sink` hands out free slots (Acquire) and takes filled ones (Submit), in
// input order.
//
// An input that can be read at any offset is placed instead: only the bytes around each block's
// end are read here, and the threads that cut the blocks read them, so that no one thread copies
// the whole input. A line too long for a block is still read and cut here.
template <typename Sink>
class Reader {
 public:
  // With `wholeBlocks`, a pipe's block is filled before it is handed on, however slowly the pipe
  // brings its bytes: a writer that is slow for a moment then holds up no reading, and a pipe is
  // drained while its writer is still there. Without it, a pipe's block is handed on after each
  // read, so that a run on one thread still hears from its caller in time.
  Reader(const CutInput& input, const TemplateParts& parts, const Layout& layout, Sink& sink,
         SharedLine* shared, bool wholeBlocks, bool placing = false)
      : input_(input),
        layout_(layout),
        sink_(sink),
        shared_(shared),
        wholeBlocks_(wholeBlocks),
        placing_(placing),
        longLine_(parts) {
    carry_.reserve(layout.carry);
  }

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
      if (!input_.length) {
        if (!wholeBlocks_) break;
        Publish();
      }
      // A writer that has given up, or met the input's end in a block already, needs no more.
      if (sink_.Stopping()) throw ReaderStopped{};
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
    PrecutOutput<Sink> output(sink_, layout_.OutputSize());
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
      longLine_.End(againBuffer_->get(), againSize, emit);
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
  Sink& sink_;
  SharedLine* shared_;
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

void ReportReadFailure(bool shrank, const std::string* lastLine, const CutReport& report) {
  if (shrank) {
    if (report.shrank) report.shrank();
  } else if (report.readFailed) {
    report.readFailed(lastLine);
  }
}

// `before`: the last line complete before the reader's current one, when the reader places.
template <typename Sink>
void ReportReadFailure(const Reader<Sink>& reader, const CutReport& report,
                       const std::string* before = nullptr) {
  const std::string* line = reader.tracker().LastLine();
  ReportReadFailure(reader.shrank(), line != nullptr ? line : before, report);
}

// Reads a placed block into its slot, ready to cut, and notes the line it ends with.
void ReadPlaced(Slot& slot, const CutInput& input, const Layout& layout) {
  char* data = slot.input.get() + layout.carry;
  std::size_t got = 0;
  try {
    if (!ReadFullyAt(input, slot.readFrom, data, slot.readSize, got)) {
      slot.shrank = true;
      throw IoError(kReadBeyondEndOfFile);
    }
    if (slot.placingFailed) std::rethrow_exception(slot.placingFailed);
  } catch (...) {
    slot.readFailed = true;
    slot.lineSeen = LastLineTracker::LastCompleteLine(std::string_view(data, got), slot.lastLine);
    throw;
  }
  std::string_view block(data, got);
  if (const void* mark = std::memchr(data, kEndOfFileMark, got)) {
    block = block.substr(0, static_cast<std::size_t>(static_cast<const char*>(mark) - data));
    slot.endsInput = true;
  }
  slot.block = block;
  slot.lineSeen = LastLineTracker::LastCompleteLine(block, slot.lastLine);
}

// Calls `waiting` whenever the result, a pipe whose reader has stalled, takes nothing for a
// while: the caller is still asked how it goes, and may stop the run.
template <typename Waiting>
void WriteChecked(CutSink& result, const Slot& slot, const CutReport& report,
                  const Waiting& waiting) {
  std::string_view rest(slot.output.get(), slot.outputSize);
  while (!rest.empty()) {
    try {
      rest.remove_prefix(result.WriteWithin(rest, kProgressInterval / 2));
    } catch (...) {
      if (report.writeFailed) report.writeFailed();
      throw;
    }
    if (!rest.empty()) waiting();
  }
}

// Everything on the calling thread, one block at a time.
class InlineRun {
 public:
  InlineRun(const Layout& layout, const TemplateParts& parts, CutSink& result,
            const CutReport& report)
      : slot_(layout), cutter_(parts), result_(result), report_(report) {}

  void Run(Reader<InlineRun>& reader) {
    reader_ = &reader;
    try {
      reader.Run();
    } catch (...) {
      if (!failedHere_) ReportReadFailure(reader, report_);
      throw;
    }
    if (report_.readEnded) report_.readEnded(reader.tracker().LastLine());
  }

  Slot& Acquire() {
    slot_.Clear();
    return slot_;
  }
  bool Stopping() const { return false; }
  // The reader waits for its input: the caller is still asked how it goes, and may stop the run.
  void Waiting() {
    try {
      Ask();
    } catch (...) {
      failedHere_ = true;
      throw;
    }
  }
  void Submit(Slot& slot) {
    try {
      if (!slot.precut) slot.outputSize = cutter_.Cut(slot.block, slot.output.get());
      WriteChecked(result_, slot, report_, [this] { Ask(); });
      Ask();
    } catch (...) {
      failedHere_ = true;
      throw;
    }
  }

 private:
  void Ask() {
    if (report_.progress) report_.progress(reader_->tracker().LastLine());
  }

  Slot slot_;
  BlockCutter cutter_;
  CutSink& result_;
  const CutReport& report_;
  Reader<InlineRun>* reader_ = nullptr;
  bool failedHere_ = false;  // the failure is the writer's (or the caller's), not the reader's
};

// The slots between the reader, the cutters and the writer. A slot is reused once the writer has
// written it, so that no more than a fixed number of blocks is ever in memory.
class SlotQueue {
 public:
  SlotQueue(const Layout& layout, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) slots_.push_back(std::make_unique<Slot>(layout));
  }

  Slot& Acquire() {
    std::unique_lock lock(mutex_);
    slotFree_.wait(lock, [&] { return stopped_ || produced_ < written_ + slots_.size(); });
    if (stopped_) throw ReaderStopped{};
    Slot& slot = SlotAt(produced_);
    slot.Clear();
    return slot;
  }
  void Submit(Slot& slot) {
    {
      std::lock_guard lock(mutex_);
      slot.done = slot.precut;
      ++produced_;
    }
    if (slot.precut) {
      slotDone_.notify_all();
    } else {
      blockReady_.notify_one();
    }
  }
  bool Stopping() {
    std::lock_guard lock(mutex_);
    return stopped_;
  }
  // The reader waits for its input: a writer that has given up ends it.
  void Waiting() {
    if (Stopping()) throw ReaderStopped{};
  }
  void ReaderFinished(std::exception_ptr error) {
    {
      std::lock_guard lock(mutex_);
      readerDone_ = true;
      readError_ = std::move(error);
    }
    blockReady_.notify_all();
    slotDone_.notify_all();
  }

  // A block for a cutter, or null when there will be none.
  Slot* Take() {
    std::unique_lock lock(mutex_);
    for (;;) {
      blockReady_.wait(lock, [&] { return stopped_ || toCut_ < produced_ || readerDone_; });
      if (stopped_) return nullptr;
      if (toCut_ == produced_) return nullptr;
      Slot& slot = SlotAt(toCut_++);
      if (!slot.precut) return &slot;
    }
  }
  void Cut(Slot& slot, std::exception_ptr error) {
    {
      std::lock_guard lock(mutex_);
      slot.error = std::move(error);
      slot.done = true;
    }
    slotDone_.notify_all();
  }

  // The `index`th block once it is cut; null after the last. Calls `tick` while it waits.
  template <typename Tick>
  Slot* WaitFor(unsigned long long index, std::exception_ptr& readError, const Tick& tick) {
    std::unique_lock lock(mutex_);
    // A failure of the reader comes after every block it handed on, which are written first.
    auto ready = [&] {
      return (index < produced_ && SlotAt(index).done) || (readerDone_ && index == produced_);
    };
    // Asked twice an interval, so that the caller, which answers when due, is never late, and
    // sees input given during a wait soon enough to drop it before the run ends.
    while (!slotDone_.wait_for(lock, kProgressInterval / 2, ready)) {
      lock.unlock();
      tick();
      lock.lock();
    }
    if (index < produced_) return &SlotAt(index);
    readError = readError_;
    return nullptr;
  }
  void Written() {
    {
      std::lock_guard lock(mutex_);
      ++written_;
    }
    slotFree_.notify_one();
  }
  void Stop() {
    {
      std::lock_guard lock(mutex_);
      stopped_ = true;
    }
    slotFree_.notify_all();
    blockReady_.notify_all();
  }

 private:
  Slot& SlotAt(unsigned long long index) {
    return *slots_[static_cast<std::size_t>(index % slots_.size())];
  }

  std::vector<std::unique_ptr<Slot>> slots_;
  std::mutex mutex_;
  std::condition_variable slotFree_;
  std::condition_variable blockReady_;
  std::condition_variable slotDone_;
  unsigned long long produced_ = 0;
  unsigned long long toCut_ = 0;
  unsigned long long written_ = 0;
  bool readerDone_ = false;
  bool stopped_ = false;
  std::exception_ptr readError_;
};

// Stops and joins the threads however the writer leaves, so that none outlives the slots.
class Crew {
 public:
  explicit Crew(SlotQueue& queue) : queue_(queue) {}
  ~Crew() {
    queue_.Stop();
    for (std::thread& thread : threads_) thread.join();
  }
  Crew(const Crew&) = delete;
  Crew& operator=(const Crew&) = delete;

  // False when the system has no thread to spare.
  template <typename Work>
  bool Start(Work work) {
    try {
      threads_.emplace_back(std::move(work));
      return true;
    } catch (const std::system_error&) {
      return false;
    }
  }
  std::size_t size() const { return threads_.size(); }

 private:
  SlotQueue& queue_;
  std::vector<std::thread> threads_;
};

void RunInline(const CutInput& input, const TemplateParts& parts, const Layout& layout,
               CutSink& result, const CutReport& report) {
  InlineRun run(layout, parts, result, report);
  Reader<InlineRun> reader(input, parts, layout, run, nullptr, false);
  run.Run(reader);
}

// False when no thread could be started, before anything was read.
bool RunOnThreads(const CutInput& input, const TemplateParts& parts, const Layout& layout,
                  unsigned workers, CutSink& result, const CutReport& report) {
  // Allocated here, so that a lack of memory is met before any thread starts.
  SlotQueue queue(layout, std::size_t{2} * workers + 2);
  std::vector<std::unique_ptr<BlockCutter>> cutters;
  for (unsigned i = 0; i < workers; ++i) cutters.push_back(std::make_unique<BlockCutter>(parts));
  SharedLine shared;
  const bool placing = input.readAgain && input.length;
  const bool lineWanted = report.progress || report.readEnded;
  Reader<SlotQueue> reader(input, parts, layout, queue, lineWanted && !placing ? &shared : nullptr,
                           true, placing);

  Crew crew(queue);
  for (auto& cutter : cutters) {
    bool started = crew.Start([&queue, &cutter = *cutter, &input, &layout] {
      while (Slot* slot = queue.Take()) {
        std::exception_ptr error;
        try {
          if (slot->readSize != 0) ReadPlaced(*slot, input, layout);
          slot->outputSize = cutter.Cut(slot->block, slot->output.get());
        } catch (...) {
          error = std::current_exception();
        }
        queue.Cut(*slot, std::move(error));
      }
    });
    if (!started) break;
  }
  if (crew.size() == 0) return false;
  bool readerStarted = crew.Start([&queue, &reader] {
    try {
      reader.Run();
      queue.ReaderFinished(nullptr);
    } catch (const ReaderStopped&) {
      queue.ReaderFinished(nullptr);
    } catch (...) {
      queue.ReaderFinished(std::current_exception());
    }
  });
  if (!readerStarted) return false;

  // When the reader places the blocks, the lines read so far, in order, are known from the blocks
  // that have been cut: the last line complete in those written, and the one the block being
  // written ends with.
  std::string written;
  const std::string* lastWritten = nullptr;  // &written, once a block written completed a line
  const std::string* shown = nullptr;
  std::string line;
  auto tick = [&] {
    if (!report.progress) return;
    if (placing) {
      report.progress(shown);
      return;
    }
    bool seen = false;
    {
      std::lock_guard lock(shared.mutex);
      seen = shared.seen;
      if (seen) line.assign(shared.line);
    }
    report.progress(seen ? &line : nullptr);
  };
  for (unsigned long long index = 0;; ++index) {
    std::exception_ptr readError;
    Slot* slot = queue.WaitFor(index, readError, tick);
    if (readError) {
      // The reader's thread has ended: what it last read stays as it was.
      ReportReadFailure(reader, report, lastWritten);
      std::rethrow_exception(readError);
    }
    if (slot == nullptr) break;
    if (slot->error) {
      if (slot->readFailed) {
        ReportReadFailure(slot->shrank, slot->lineSeen ? &slot->lastLine : lastWritten, report);
      }
      std::rethrow_exception(slot->error);
    }
    if (slot->lineSeen) shown = &slot->lastLine;
    WriteChecked(result, *slot, report, tick);
    if (slot->lineSeen) {
      // Before the slot is handed back to the reader.
      written.swap(slot->lastLine);
      lastWritten = &written;
      shown = lastWritten;
    }
    const bool endsInput = slot->endsInput;
    queue.Written();
    tick();
    if (endsInput) break;
  }
  if (report.readEnded) {
    if (placing) {
      report.readEnded(lastWritten);
    } else {
      std::lock_guard lock(shared.mutex);
      report.readEnded(shared.seen ? &shared.line : nullptr);
    }
  }
  return true;
}

}  // namespace

void WriteCutLines(const CutInput& input, const TemplateParts& parts, CutSink& result,
                   const CutReport& report) {
  const Layout layout = LayoutFor(input.length);
  const bool oneBlock = input.length && *input.length <= kBlockSize;
  const unsigned workers = std::min(platform::UsableProcessorCount(), kMaxWorkers);
  if (!oneBlock && workers > 1 && RunOnThreads(input, parts, layout, workers, result, report)) {
    return;
  }
  RunInline(input, parts, layout, result, report);
}

}  // namespace extraction
