// A file opened for reading raw bytes. Every failure of opening and reading is an IoError; closing
// never fails, and the destructor closes a file the caller has not closed. A pipe waits for its
// writer, as `cat` does, and ends when every writer that came has gone.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

#include "platform/file_system.h"

namespace platform {

class InputFile {
 public:
  explicit InputFile(const std::string& path);
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // Up to `size` bytes into `buffer`; 0 only at the end of the file.
  std::size_t Read(char* buffer, std::size_t size);
  // Up to `size` bytes from `offset`, leaving the reading position alone; safe on several threads.
  std::size_t ReadAt(unsigned long long offset, char* buffer, std::size_t size);
  // As Read, but nothing when not one byte, nor the end, came within `limit`: a pipe whose writer
  // has stalled, or has not come yet, then keeps its reader waiting no longer. A disk file never
  // waits.
  std::optional<std::size_t> ReadWithin(char* buffer, std::size_t size,
                                        std::chrono::milliseconds limit);
  // The length of a regular file as it is now, which it can be read up to at any offset; nothing
  // for a pipe, a terminal or a device.
  std::optional<unsigned long long> Length() const;
  FileIdentity Identity() const;
  // Never reported: the bytes read are all there, whatever closing says.
  void Close() noexcept;

 private:
  int fd_ = -1;
#ifdef _WIN32
  // Where Read goes on: the system's positioned reads move the handle's own position, which
  // ReadAt would otherwise disturb. Elsewhere the descriptor's position serves.
  unsigned long long position_ = 0;
#else
  // Once a read of a pipe that brings nothing yet has found no writer: the end or not yet.
  std::optional<std::size_t> ReadPipe(char* buffer, std::size_t size);
  bool pipe_ = false;
  // A writer has opened the pipe since it was opened here: a read of nothing is then its end.
  bool writerCame_ = false;
#endif
};

}  // namespace platform
