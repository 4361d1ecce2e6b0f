// A file opened for reading raw bytes. Every failure of opening is an IoError, and the destructor
// closes a file the caller has not closed. A pipe that no one writes to reads as empty instead of
// waiting for a writer.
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
#endif
};

}  // namespace platform
