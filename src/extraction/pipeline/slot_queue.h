// The slots between the reader, the cutters and the writer, handed on in input order.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "extraction/pipeline/block_layout.h"
#include "extraction/pipeline/slot.h"
#include "extraction/pipeline/slot_sink.h"
#include "ports/run_progress.h"

namespace extraction::pipeline {

// The slots between the reader, the cutters and the writer. A slot is reused once its output is on
// the result, so that no more than a fixed number of blocks is ever in memory. A cutter may write
// the output it cut itself, in its turn, while that output is still in its processor's cache; the
// writer writes the rest: what the cutters left it, and what the reader cut. Whoever writes a
// block hands its slot back, so that the writer is woken only for what it has to do, and the
// reader, once every slot is taken, only when half of them are free again.
class SlotQueue final : public SlotSink {
 public:
  SlotQueue(const Layout& layout, std::size_t count) : refill_(count > 1 ? count / 2 : 1) {
    for (std::size_t i = 0; i < count; ++i) slots_.push_back(std::make_unique<Slot>(layout));
  }

  Slot& Acquire() override {
    std::unique_lock lock(mutex_);
    if (FreeLocked() == 0) {
      slotFree_.wait(lock, [&] { return stopped_ || FreeLocked() >= refill_; });
    }
    if (stopped_) throw ReaderStopped{};
    Slot& slot = SlotAt(produced_);
    slot.Clear();
    slot.index = produced_;
    return slot;
  }
  void Submit(Slot& slot) override {
    bool writerNeeded = false;
    {
      std::lock_guard lock(mutex_);
      slot.done = slot.precut;
      ++produced_;
      writerNeeded = slot.precut && WriterNeededLocked();
    }
    if (slot.precut) {
      if (writerNeeded) slotDone_.notify_all();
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
      // The blocks the reader cut itself are passed over only here, by a cutter that wakes for a
      // later block: those already on the result may have handed their slots on to later blocks,
      // which a cutter would otherwise take as well, and cut and write twice.
      if (toCut_ < onResult_) toCut_ = onResult_;
      // Every block handed on may be on the result while the reader is still in a long line: the
      // cutter waits for the blocks after it, which no other cutter may be left to cut.
      if (toCut_ == produced_) {
        if (readerDone_) return nullptr;
        continue;
      }
      Slot& slot = SlotAt(toCut_++);
      if (!slot.precut) return &slot;
    }
  }
  // Waits until every block before `slot` is on the result: true when its cutter is to write it
  // now, false when the run has stopped, or ended in a block before it.
  bool AwaitTurn(const Slot& slot) {
    std::unique_lock lock(mutex_);
    turn_.wait(lock, [&] { return stopped_ || resultEnded_ || onResult_ == slot.index; });
    headWriting_ = !stopped_ && !resultEnded_;
    return headWriting_;
  }
  // `written`: its cutter has written the block's output, and the slot is handed back.
  void Cut(Slot& slot, std::exception_ptr error, bool written) {
    bool writerNeeded = false;
    bool readerNeeded = false;
    {
      std::lock_guard lock(mutex_);
      slot.error = std::move(error);
      slot.done = true;
      if (written) readerNeeded = OnResultLocked(slot);
      writerNeeded = WriterNeededLocked();
    }
    if (written) turn_.notify_all();
    if (readerNeeded) slotFree_.notify_one();
    if (writerNeeded) slotDone_.notify_all();
  }
  // The writer is writing the output of `slot`, the first not yet on the result.
  void Writing() {
    std::lock_guard lock(mutex_);
    headWriting_ = true;
  }
  // The writer has written the output of `slot`, which is handed back.
  void OnResult(Slot& slot) {
    bool readerNeeded = false;
    {
      std::lock_guard lock(mutex_);
      readerNeeded = OnResultLocked(slot);
    }
    turn_.notify_all();
    if (readerNeeded) slotFree_.notify_one();
  }

  // The first block not yet on the result once it is there for the writer to write, or failed;
  // null when every block is on the result, or the input ended in one. Calls `tick` while it
  // waits.
  template <typename Tick>
  Slot* WaitForWriter(std::exception_ptr& readError, const Tick& tick) {
    std::unique_lock lock(mutex_);
    // Asked twice an interval, so that the caller, which answers when due, is never late, and
    // sees input given during a wait soon enough to drop it before the run ends.
    while (!slotDone_.wait_for(lock, ports::kProgressInterval / 2,
                               [&] { return WriterNeededLocked(); })) {
      lock.unlock();
      tick();
      lock.lock();
    }
    if (resultEnded_) return nullptr;
    if (onResult_ < produced_) return &SlotAt(onResult_);
    // A failure of the reader comes after every block it handed on, which are written first.
    readError = readError_;
    return nullptr;
  }
  // The start of the last line complete in the blocks on the result, copied into `line`; null
  // when none is. `Lines::kBeingWritten`: the block being written counts, so that a result that
  // takes its bytes slowly, or not at all, still shows how far the run has come.
  enum class Lines { kWritten, kBeingWritten };
  const std::string* LastWritten(std::string& line, Lines lines = Lines::kWritten) {
    std::lock_guard lock(mutex_);
    if (lines == Lines::kBeingWritten && headWriting_ && onResult_ < produced_) {
      const Slot& head = SlotAt(onResult_);
      if (head.lineSeen) {
        line.assign(head.lastLine);
        return &line;
      }
    }
    if (!lineWritten_) return nullptr;
    line.assign(lastWritten_);
    return &line;
  }
  // Whether a block's byte 26 ended the result.
  bool EndedAtMark() {
    std::lock_guard lock(mutex_);
    return resultEnded_;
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
  // True when the reader waits for the slot handed back.
  bool OnResultLocked(Slot& slot) {
    onResult_ = slot.index + 1;
    headWriting_ = false;
    // Nothing after a byte 26 that ends the input goes to the result.
    if (slot.endsInput) resultEnded_ = true;
    if (slot.lineSeen) {
      lastWritten_.swap(slot.lastLine);
      lineWritten_ = true;
    }
    return FreeLocked() == refill_;
  }
  bool WriterNeededLocked() {
    if (resultEnded_) return true;
    // A block on the result is no longer among them: one still there is the writer's, or failed.
    if (onResult_ < produced_) return SlotAt(onResult_).done;
    return readerDone_;
  }
  std::size_t FreeLocked() const {
    return static_cast<std::size_t>(onResult_ + slots_.size() - produced_);
  }
  Slot& SlotAt(unsigned long long index) {
    return *slots_[static_cast<std::size_t>(index % slots_.size())];
  }

  std::vector<std::unique_ptr<Slot>> slots_;
  const std::size_t refill_;  // the free slots the reader waits for once none is
  std::mutex mutex_;
  std::condition_variable slotFree_;
  std::condition_variable blockReady_;
  std::condition_variable slotDone_;
  std::condition_variable turn_;
  unsigned long long produced_ = 0;
  unsigned long long toCut_ = 0;
  unsigned long long onResult_ = 0;  // the blocks whose output is on the result, handed back
  std::string lastWritten_;
  bool lineWritten_ = false;
  bool headWriting_ = false;  // the first block not on the result is being written
  bool resultEnded_ = false;
  bool readerDone_ = false;
  bool stopped_ = false;
  std::exception_ptr readError_;
};

}  // namespace extraction::pipeline
