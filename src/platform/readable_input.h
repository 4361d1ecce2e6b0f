// An input a run reads raw bytes from: a file it opened or the process's standard input, behind
// one contract so that the reader need not know which it has. Every failure of reading is an
// IoError; closing never fails.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>

#include "platform/file_system.h"

namespace platform {

class ReadableInput {
 public:
  virtual ~ReadableInput() = default;

  // Up to `size` bytes into `buffer`; 0 only at the end of the input.
  virtual std::size_t Read(char* buffer, std::size_t size) = 0;
  // Up to `size` bytes from `offset`, leaving the reading position alone; safe on several threads.
  // Only for an input whose Length() is known.
  virtual std::size_t ReadAt(unsigned long long offset, char* buffer, std::size_t size) = 0;
  // As Read, but nothing when not one byte, nor the end, came within `limit`: a pipe whose writer
  // has stalled then keeps its reader waiting no longer. A disk file never waits.
  virtual std::optional<std::size_t> ReadWithin(char* buffer, std::size_t size,
                                                std::chrono::milliseconds limit) = 0;
  // The length of a regular file, which it can be read up to at any offset; nothing for a pipe, a
  // terminal or a device.
  virtual std::optional<unsigned long long> Length() const = 0;
  virtual FileIdentity Identity() const = 0;
  // Never reported: the bytes read are all there, whatever closing says.
  virtual void Close() noexcept = 0;
};

}  // namespace platform
