#include "extraction/pipeline/look_ahead.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <system_error>
#include <utility>

#include "extraction/chunk_buffer.h"
#include "extraction/run_progress.h"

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

LookAhead::LookAhead(const CutInput& input, unsigned long long from, std::string avoided,
                     unsigned threads)
    : input_(input),
      from_(from),
      stretches_(input.length && *input.length > from ? (*input.length - from) / kStretch : 0),
      avoided_(std::move(avoided)),
      verdicts_(std::size_t{kStretchesPerThread} * (threads == 0 ? 1 : threads)) {
  threads_.reserve(threads);
  for (unsigned i = 0; i < threads && stretches_ != 0; ++i) {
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
  taken_changed_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

bool LookAhead::TakeNext(const std::function<void()>& waiting) {
  const unsigned long long index = taken_;
  bool clean = false;
  if (index < stretches_) {
    Verdict& verdict = verdicts_[static_cast<std::size_t>(index % verdicts_.size())];
    std::unique_lock lock(mutex_);
    // A thread that ended early (no memory for its buffer) leaves its stretches to the others.
    auto told = [&] { return verdict.index == index || running_ == 0; };
    while (!looked_.wait_for(lock, kProgressInterval / 2, told)) {
      lock.unlock();
      waiting();
      lock.lock();
    }
    clean = verdict.index == index && verdict.clean;
  }
  {
    std::lock_guard lock(mutex_);
    ++taken_;
  }
  taken_changed_.notify_all();
  return clean;
}

void LookAhead::Look(char* buffer, std::size_t size) {
  for (;;) {
    unsigned long long index = 0;
    {
      std::unique_lock lock(mutex_);
      taken_changed_.wait(lock, [&] {
        const unsigned long long reach =
            std::min<unsigned long long>(verdicts_.size(), kFirstReach + taken_ / 2);
        return stopped_ || next_ >= stretches_ || next_ < taken_ + reach;
      });
      if (stopped_ || next_ >= stretches_) return;
      index = next_++;
    }
    bool clean = false;
    try {
      clean = IsClean(index, buffer, size);
    } catch (...) {
      // The reader reads the stretch itself, and meets the failure there if it lasts.
    }
    {
      std::lock_guard lock(mutex_);
      verdicts_[static_cast<std::size_t>(index % verdicts_.size())] = {index, clean};
    }
    looked_.notify_all();
  }
}

bool LookAhead::IsClean(unsigned long long index, char* buffer, std::size_t size) const {
  const unsigned long long start = from_ + index * kStretch;
  for (std::size_t done = 0; done < kStretch;) {
    std::size_t got = 0;
    while (got < size) {
      const std::size_t read = input_.readAgain(start + done + got, buffer + got, size - got);
      if (read == 0) return false;
      got += read;
    }
    for (char c : avoided_) {
      if (std::memchr(buffer, c, got) != nullptr) return false;
    }
    done += got;
  }
  return true;
}

}  // namespace extraction::pipeline
