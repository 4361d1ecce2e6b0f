#include "extraction/cut_lines.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "extraction/chunk_buffer.h"
#include "extraction/io_error.h"
#include "extraction/line_splitter.h"
#include "extraction/run_progress.h"

namespace extraction {

namespace {

constexpr std::size_t kBlockSize = std::size_t{1} << 20;
constexpr unsigned kMaxWorkers = 8;
constexpr std::string_view kLineEnd = "\r\n";
constexpr int kReadBeyondEndOfFile = 100;

// Cuts the lines that start within one block, reading on past the block's end to finish its last
// line. Its buffers are reused from block to block.
class BlockCutter {
 public:
  BlockCutter(const ReadAt& readAt, unsigned long long length, const TemplateParts& parts)
      : readAt_(readAt),
        length_(length),
        parts_(parts),
        buffer_(kBlockSize + 1 + ChunkBuffer::kAlignment) {}

  // Block `index` holds the lines that start within its bytes.
  void Cut(unsigned long long index, std::string& output) {
    const unsigned long long begin = index * kBlockSize;
    const unsigned long long end = std::min<unsigned long long>(begin + kBlockSize, length_);
    output.clear();
    auto cutLine = [&](std::string_view line) {
      output.append(TrimLine(line, parts_));
      output.append(kLineEnd);
    };
    // One byte before the block tells whether a line starts at its first byte.
    unsigned long long from = begin == 0 ? 0 : begin - 1;
    std::string_view bytes = ReadFully(from, static_cast<std::size_t>(end - from));
    if (begin != 0) {
      const void* lineFeed = std::memchr(bytes.data(), '\n', bytes.size());
      if (lineFeed == nullptr) return;  // inside a line that an earlier block finishes
      bytes.remove_prefix(
          static_cast<std::size_t>(static_cast<const char*>(lineFeed) - bytes.data()) + 1);
    }
    splitter_.Feed(bytes, cutLine);
    for (unsigned long long at = end; splitter_.midLine() && at < length_;) {
      std::string_view more = ReadFully(
          at, static_cast<std::size_t>(std::min<unsigned long long>(kBlockSize, length_ - at)));
      at += more.size();
      if (const void* lineFeed = std::memchr(more.data(), '\n', more.size())) {
        more = more.substr(
            0, static_cast<std::size_t>(static_cast<const char*>(lineFeed) - more.data()) + 1);
      }
      splitter_.Feed(more, cutLine);
    }
    splitter_.Finish(cutLine);
  }

 private:
  // Places the bytes at the same offset within a page as they have in the file, which keeps the
  // system's copy fast. Every read lies within the length first counted, so a short one means the
  // input shrank since: what was counted can no longer be cut.
  std::string_view ReadFully(unsigned long long offset, std::size_t size) {
    char* start = buffer_.get() + offset % ChunkBuffer::kAlignment;
    std::size_t got = 0;
    while (got < size) {
      std::size_t n = readAt_(offset + got, start + got, size - got);
      if (n == 0) throw IoError(kReadBeyondEndOfFile);
      got += n;
    }
    return {start, got};
  }

  const ReadAt& readAt_;
  unsigned long long length_;
  const TemplateParts& parts_;
  ChunkBuffer buffer_;
  LineSplitter splitter_;
};

struct Block {
  std::string output;
  std::exception_ptr error;
  bool done = false;
};

// Hands blocks to the workers in input order, never more than `window` ahead of the writer.
class BlockQueue {
 public:
  BlockQueue(unsigned long long blocks, std::size_t window) : blocks_(blocks), slots_(window) {}

  // The next block to cut and its slot, or false when there is none left or the run stops.
  bool Take(unsigned long long& index) {
    std::unique_lock lock(mutex_);
    slotFree_.wait(
        lock, [&] { return stopped_ || next_ >= blocks_ || next_ < written_ + slots_.size(); });
    if (stopped_ || next_ >= blocks_) return false;
    index = next_++;
    return true;
  }
  Block& SlotOf(unsigned long long index) {
    return slots_[static_cast<std::size_t>(index % slots_.size())];
  }

  void Finished(unsigned long long index, std::exception_ptr error) {
    {
      std::lock_guard lock(mutex_);
      SlotOf(index).error = std::move(error);
      SlotOf(index).done = true;
    }
    blockDone_.notify_all();
  }
  Block& WaitFor(unsigned long long index, const Tick& tick) {
    std::unique_lock lock(mutex_);
    while (!blockDone_.wait_for(lock, kProgressInterval, [&] { return SlotOf(index).done; })) {
      lock.unlock();
      tick();
      lock.lock();
    }
    return SlotOf(index);
  }
  void Written(unsigned long long index) {
    {
      std::lock_guard lock(mutex_);
      SlotOf(index).done = false;
      ++written_;
    }
    slotFree_.notify_all();
  }
  void Stop() {
    {
      std::lock_guard lock(mutex_);
      stopped_ = true;
    }
    slotFree_.notify_all();
  }

 private:
  const unsigned long long blocks_;
  std::vector<Block> slots_;
  std::mutex mutex_;
  std::condition_variable slotFree_;
  std::condition_variable blockDone_;
  unsigned long long next_ = 0;
  unsigned long long written_ = 0;
  bool stopped_ = false;
};

void Work(BlockCutter& cutter, BlockQueue& queue) {
  unsigned long long index = 0;
  while (queue.Take(index)) {
    std::exception_ptr error;
    try {
      cutter.Cut(index, queue.SlotOf(index).output);
    } catch (...) {
      error = std::current_exception();
    }
    queue.Finished(index, std::move(error));
  }
}

// Stops and joins the workers however the writer leaves, so that none outlives the blocks.
class WorkerPool {
 public:
  explicit WorkerPool(BlockQueue& queue) : queue_(queue) {}
  ~WorkerPool() {
    queue_.Stop();
    for (std::thread& worker : workers_) worker.join();
  }
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // False when the system has no thread to spare.
  bool Start(BlockCutter& cutter) {
    try {
      workers_.emplace_back(Work, std::ref(cutter), std::ref(queue_));
      return true;
    } catch (const std::system_error&) {
      return false;
    }
  }
  bool empty() const { return workers_.empty(); }

 private:
  BlockQueue& queue_;
  std::vector<std::thread> workers_;
};

}  // namespace

void WriteCutLines(const ReadAt& readAt, unsigned long long length, const TemplateParts& parts,
                   platform::ResultFile& result, const Tick& tick) {
  const unsigned long long blocks = (length + kBlockSize - 1) / kBlockSize;
  if (blocks == 0) return;
  unsigned workers = std::clamp(std::thread::hardware_concurrency(), 1u, kMaxWorkers);
  workers = static_cast<unsigned>(std::min<unsigned long long>(workers, blocks));

  // Allocated here, so that a lack of memory is met before any thread starts.
  std::vector<std::unique_ptr<BlockCutter>> cutters;
  for (unsigned i = 0; i < workers; ++i) {
    cutters.push_back(std::make_unique<BlockCutter>(readAt, length, parts));
  }
  BlockQueue queue(blocks, std::size_t{2} * workers);
  WorkerPool pool(queue);
  for (auto& cutter : cutters) {
    if (!pool.Start(*cutter)) break;
  }
  if (pool.empty()) {
    std::string output;
    for (unsigned long long index = 0; index < blocks; ++index) {
      cutters.front()->Cut(index, output);
      result.Write(output);
      tick();
    }
    return;
  }
  for (unsigned long long index = 0; index < blocks; ++index) {
    Block& block = queue.WaitFor(index, tick);
    if (block.error) std::rethrow_exception(block.error);
    result.Write(block.output);
    queue.Written(index);
    tick();
  }
}

}  // namespace extraction
