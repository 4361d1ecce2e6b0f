// A file opened for reading raw bytes. Every failure of opening is an IoError, and the destructor
// closes a file the caller has not closed. A pipe waits for its writer, as `cat` does, and ends
// when every writer that came has gone.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

#include "platform/file_system.h"
#include "platform/readable_input.h"

namespace platform {

class InputFile final : public ReadableInput {
 public:
  explicit InputFile(const std::string& path);
  ~InputFile() override;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  std::size_t Read(char* buffer, std::size_t size) override;
  std::size_t ReadAt(unsigned long long offset, char* buffer, std::size_t size) override;
  // A pipe's writer that has not come yet keeps its reader waiting no longer than `limit` either.
  std::optional<std::size_t> ReadWithin(char* buffer, std::size_t size,
                                        std::chrono::milliseconds limit) override;
  // As it is now.
  std::optional<unsigned long long> Length() const override;
  FileIdentity Identity() const override;
  void Close() noexcept override;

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
