// Where the reader hands its blocks: free slots come from it and filled ones go back to it, in
// input order. The inline run cuts and writes each at once; the slot queue passes them to the
// threads that cut them.
#pragma once

#include "extraction/pipeline/slot.h"

namespace extraction::pipeline {

// Thrown in the reader when the writer has given up, to end its thread.
struct ReaderStopped {};

class SlotSink {
 public:
  virtual ~SlotSink() = default;
  // A free slot, cleared; may wait for one. Throws ReaderStopped once the writer has given up.
  virtual Slot& Acquire() = 0;
  // Takes the slot last acquired, filled: a block to cut, or output the reader cut itself.
  virtual void Submit(Slot& slot) = 0;
  // Called after every read: may throw, ReaderStopped or the caller's own stop, to end the read.
  virtual void Read() = 0;
  // Called while a read waits for its input: may throw as Read does.
  virtual void Waiting() = 0;
};

}  // namespace extraction::pipeline
