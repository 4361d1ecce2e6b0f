// The slots between the reader, the cutters and the writer, handed on in input order.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <memory>
#include <mutex>
#include <vector>

#include "extraction/pipeline/block_layout.h"
#include "extraction/pipeline/slot.h"
#include "extraction/pipeline/slot_sink.h"
#include "extraction/run_progress.h"

namespace extraction::pipeline {

// The slots between the reader, the cutters and the writer. A slot is reused once the writer has
// written it, so that no more than a fixed number of blocks is ever in memory. A cutter writes the
// output it cut itself, in its turn, while that output is still in its processor's cache; the
// writer writes what the reader cut, and follows the blocks in order to tell how the run goes.
class SlotQueue final : public SlotSink {
 public:
  SlotQueue(const Layout& layout, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) slots_.push_back(std::make_unique<Slot>(layout));
  }

  Slot& Acquire() override {
    std::unique_lock lock(mutex_);
    slotFree_.wait(lock, [&] { return stopped_ || produced_ < written_ + slots_.size(); });
    if (stopped_) throw ReaderStopped{};
    Slot& slot = SlotAt(produced_);
    slot.Clear();
    slot.index = produced_;
    return slot;
  }
  void Submit(Slot& slot) override {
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
  // A writer that has given up, or met the input's end in a block already, needs no more.
  void Read() override {
    if (Stopping()) throw ReaderStopped{};
  }
  // The reader waits for its input: a writer that has given up ends it.
  void Waiting() override { Read(); }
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
  // Waits until every block before `slot` is on the result: true when its cutter is to write it
  // now, false when the run has stopped, or ended in a block before it.
  bool AwaitTurn(const Slot& slot) {
    std::unique_lock lock(mutex_);
    turn_.wait(lock, [&] { return stopped_ || resultEnded_ || onResult_ == slot.index; });
    return !stopped_ && !resultEnded_;
  }
  // `written`: its cutter has written the block's output.
  void Cut(Slot& slot, std::exception_ptr error, bool written) {
    {
      std::lock_guard lock(mutex_);
      slot.error = std::move(error);
      slot.written = written;
      slot.done = true;
      if (written) OnResultLocked(slot);
    }
    if (written) turn_.notify_all();
    slotDone_.notify_all();
  }
  // The writer has written the output of `slot`, which the reader cut.
  void OnResult(const Slot& slot) {
    {
      std::lock_guard lock(mutex_);
      OnResultLocked(slot);
    }
    turn_.notify_all();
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
    turn_.notify_all();
  }

 private:
  void OnResultLocked(const Slot& slot) {
    onResult_ = slot.index + 1;
    // Nothing after a byte 26 that ends the input goes to the result.
    if (slot.endsInput) resultEnded_ = true;
  }
  Slot& SlotAt(unsigned long long index) {
    return *slots_[static_cast<std::size_t>(index % slots_.size())];
  }

  std::vector<std::unique_ptr<Slot>> slots_;
  std::mutex mutex_;
  std::condition_variable slotFree_;
  std::condition_variable blockReady_;
  std::condition_variable slotDone_;
  std::condition_variable turn_;
  unsigned long long produced_ = 0;
  unsigned long long toCut_ = 0;
  unsigned long long written_ = 0;
  unsigned long long onResult_ = 0;  // the blocks whose output is on the result
  bool resultEnded_ = false;
  bool readerDone_ = false;
  bool stopped_ = false;
  std::exception_ptr readError_;
};

}  // namespace extraction::pipeline
