// Reads ahead of the reader through a line much longer than a block, on threads of its own, and
// tells it, stretch by stretch in order, which stretches hold none of a few bytes (the line's end,
// a CR, byte 26, the prefix's first byte). Such a stretch can only make the line longer, so the
// reader passes over it instead of reading and searching it on its one thread. A stretch that
// holds one, or could not be read whole (a failure, an input cut short), is called unclean: the
// reader reads it itself, as it would have, and meets whatever is there. The threads are started
// with the first line looked through and serve every later one; memory is bounded by their
// buffers and the verdicts in flight, whatever the lines' lengths.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "extraction/cut_input.h"

namespace extraction::pipeline {

// A line is looked ahead through once this much of it has been read in order: for a shorter one
// the threads would save less than it costs to set them to it.
constexpr unsigned long long kLookAheadAfter = 16ull << 20;

class LookAhead {
 public:
  static constexpr std::size_t kStretch = std::size_t{1} << 20;

  // Looks through `input`, which can be read at any offset and has a length, on up to `threads`
  // threads. Without a thread to spare every stretch is unclean.
  LookAhead(const CutInput& input, unsigned threads);
  // Stops the threads and waits for them: none outlives the input it reads.
  ~LookAhead();
  LookAhead(const LookAhead&) = delete;
  LookAhead& operator=(const LookAhead&) = delete;

  // Starts on the stretches from `from` on, up to the input's end, for any of `avoided`; what was
  // looked at for an earlier start is dropped.
  void Start(unsigned long long from, std::string avoided);
  // No more stretches are wanted until the next Start.
  void Finish();

  // Where the next stretch to be told of begins.
  unsigned long long NextStart() const { return from_ + taken_ * kStretch; }
  // Whether the next stretch is clean; then NextStart moves on past it. Calls `waiting` every
  // half progress interval while the verdict is not ready; it may throw to stop the read.
  bool TakeNext(const std::function<void()>& waiting);

 private:
  struct Verdict {
    unsigned long long start = 0;
    unsigned long long index = ~0ull;
    bool clean = false;
  };

  void Look(char* buffer, std::size_t size);
  bool IsClean(unsigned long long start, const std::string& avoided, char* buffer,
               std::size_t size) const;

  const CutInput& input_;
  std::mutex mutex_;
  std::condition_variable looked_;
  std::condition_variable wanted_;
  // Set by Start, read by the threads under the lock; from_ and taken_ also by the reader.
  unsigned long long from_ = 0;
  unsigned long long stretches_ = 0;  // whole stretches before the input's end
  std::string avoided_;
  bool active_ = false;
  std::vector<Verdict> verdicts_;  // by index modulo their count: the window ahead of the reader
  unsigned long long next_ = 0;    // the next stretch a thread looks at
  unsigned long long taken_ = 0;   // stretches told of
  unsigned running_ = 0;           // threads still looking
  bool stopped_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace extraction::pipeline
