// The process's standard input read as an input file, from where it stands when it is taken: a
// file redirected to it can be read at any offset (counted from that place) and its length is
// known; a pipe or a terminal is read once, to its end. Every failure of reading is an IoError.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>

#include "platform/file_system.h"
#include "platform/readable_input.h"

namespace platform {

class StandardInput final : public ReadableInput {
 public:
  // Names the one standard input, so that taking it is never mistaken for a conversion.
  struct Tag {};
  explicit StandardInput(Tag);
  StandardInput(const StandardInput&) = delete;
  StandardInput& operator=(const StandardInput&) = delete;

  std::size_t Read(char* buffer, std::size_t size) override;
  std::size_t ReadAt(unsigned long long offset, char* buffer, std::size_t size) override;
  std::optional<std::size_t> ReadWithin(char* buffer, std::size_t size,
                                        std::chrono::milliseconds limit) override;
  std::optional<unsigned long long> Length() const override;
  FileIdentity Identity() const override;
  // Leaves a file's position after what was counted, as a program that read it through would:
  // whoever reads the standard input next goes on from there. The input itself stays open.
  void Close() noexcept override;

 private:
  unsigned long long start_ = 0;     // where a file stood when it was taken
  unsigned long long position_ = 0;  // bytes Read has given, from start_
  std::optional<unsigned long long> length_;
};

}  // namespace platform
