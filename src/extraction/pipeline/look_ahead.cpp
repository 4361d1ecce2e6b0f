#include "extraction/pipeline/look_ahead.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <new>
#include <system_error>
#include <utility>

#include "extraction/chunk_buffer.h"
#include "extraction/pipeline/placed_block.h"
#include "ports/run_progress.h"

namespace extraction::pipeline {

namespace {

// A stretch is read in pieces that stay in the second-level cache while they are searched.
constexpr std::size_t kPiece = std::size_t{128} << 10;
static_assert(LookAhead::kStretch % kPiece == 0);
// How many stretches each thread may be ahead of the reader: enough that the reader, passing over
// clean ones, seldom waits.
constexpr unsigned kStretchesPerThread = 2;
// The threads start that far ahead, and go further only as the line goes on, one stretch for every
// two the reader has been told of: what is read for nothing past a line's end stays a small part
// of what was read of it.
constexpr unsigned long long kFirstReach = 2;

}  // namespace

LookAhead::LookAhead(const CutInput& input, unsigned threads)
    : input_(input), verdicts_(std::size_t{kStretchesPerThread} * (threads == 0 ? 1 : threads)) {
  threads_.reserve(threads);
  for (unsigned i = 0; i < threads; ++i) {
    {
      std::lock_guard lock(mutex_);
      ++running_;
    }
    try {
      threads_.emplace_back([this] {
        try {
          ChunkBuffer buffer(kPiece);
          Look(buffer.get(), kPiece);
        } catch (const std::bad_alloc&) {
        }
        {
          std::lock_guard lock(mutex_);
          --running_;
        }
        looked_.notify_all();
      });
    } catch (const std::system_error&) {
      std::lock_guard lock(mutex_);
      --running_;
      break;
    }
  }
}

LookAhead::~LookAhead() {
  {
    std::lock_guard lock(mutex_);
    stopped_ = true;
  }
  wanted_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void LookAhead::Start(unsigned long long from, std::string avoided) {
  {
    std::lock_guard lock(mutex_);
    from_ = from;
    stretches_ = input_.length && *input_.length > from ? (*input_.length - from) / kStretch : 0;
    avoided_ = std::move(avoided);
    next_ = 0;
    taken_ = 0;
    // A verdict of an earlier start is told from this one's by where its stretch begins.
    active_ = true;
  }
  wanted_.notify_all();
}

void LookAhead::Finish() {
  std::lock_guard lock(mutex_);
  active_ = false;
}

bool LookAhead::TakeNext(const std::function<void()>& waiting) {
  const unsigned long long index = taken_;
  const unsigned long long start = NextStart();
  bool clean = false;
  {
    std::unique_lock lock(mutex_);
    if (index < stretches_) {
      const Verdict& verdict = verdicts_[static_cast<std::size_t>(index % verdicts_.size())];
      auto told = [&] { return verdict.index == index && verdict.start == start; };
      // A thread that ended early (no memory for its buffer) leaves its stretches to the others.
      while (!told() && running_ != 0) {
        if (!looked_.wait_for(lock, ports::kProgressInterval / 2,
                              [&] { return told() || running_ == 0; })) {
          lock.unlock();
          waiting();
          lock.lock();
        }
      }
      clean = told() && verdict.clean;
    }
    ++taken_;
  }
  wanted_.notify_all();
  return clean;
}

void LookAhead::Look(char* buffer, std::size_t size) {
  std::unique_lock lock(mutex_);
  for (;;) {
    wanted_.wait(lock, [&] {
      const unsigned long long reach =
          std::min<unsigned long long>(verdicts_.size(), kFirstReach + taken_ / 2);
      return stopped_ || (active_ && next_ < stretches_ && next_ < taken_ + reach);
    });
    if (stopped_) return;
    const unsigned long long index = next_++;
    const unsigned long long start = from_ + index * kStretch;
    const std::string avoided = avoided_;
    lock.unlock();
    bool clean = false;
    try {
      clean = IsClean(start, avoided, buffer, size);
    } catch (...) {
      // The reader reads the stretch itself, and meets the failure there if it lasts.
    }
    lock.lock();
    // Dropped when the reader has started on another line meanwhile.
    if (active_ && from_ + index * kStretch == start) {
      verdicts_[static_cast<std::size_t>(index % verdicts_.size())] = {start, index, clean};
      looked_.notify_all();
    }
  }
}

bool LookAhead::IsClean(unsigned long long start, const std::string& avoided, char* buffer,
                        std::size_t size) const {
  for (std::size_t done = 0; done < kStretch;) {
    std::size_t got = 0;
    if (!ReadFullyAt(input_, start + done, buffer, size, got)) return false;
    for (char c : avoided) {
      if (std::memchr(buffer, c, got) != nullptr) return false;
    }
    done += got;
  }
  return true;
}

}  // namespace extraction::pipeline
