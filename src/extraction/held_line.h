// Where a line of an input that cannot be read twice is held until its end shows whether it had a
// prefix: in memory up to a cap, and beyond the cap in a spill file the caller opens, so that
// memory stays bounded whatever the line's length. Without a way to open a spill file the line is
// held in memory whole.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "ports/io_error.h"

namespace extraction {

// Bytes kept aside on disk for a while. Failures are thrown.
class SpillFile {
 public:
  virtual ~SpillFile() = default;
  // Adds `bytes` at the end.
  virtual void Append(std::string_view bytes) = 0;
  // Up to `size` bytes from `offset`; fewer only at the end.
  virtual std::size_t ReadAt(unsigned long long offset, char* buffer, std::size_t size) = 0;
};

using OpenSpillFile = std::function<std::unique_ptr<SpillFile>()>;

class HeldLine {
 public:
  // Memory the line may take before the rest goes to a spill file: a quarter of what one run may
  // use in all.
  static constexpr std::size_t kDefaultMemoryCap = std::size_t{16} << 20;

  explicit HeldLine(OpenSpillFile openSpill, std::size_t memoryCap = kDefaultMemoryCap)
      : openSpill_(std::move(openSpill)), memoryCap_(memoryCap) {}

  // A spill file goes with the line it held: no line's bytes stay on disk after it.
  void Clear() {
    memory_.clear();
    if (spilled_ != 0) spill_.reset();
    spilled_ = 0;
  }

  void Append(std::string_view bytes) {
    if (!openSpill_ || spilled_ == 0) {
      const std::size_t room = openSpill_ ? memoryCap_ - memory_.size() : bytes.size();
      const std::size_t kept = std::min(room, bytes.size());
      memory_.append(bytes.substr(0, kept));
      bytes.remove_prefix(kept);
      if (bytes.empty()) return;
    }
    if (!spill_) spill_ = openSpill_();
    spill_->Append(bytes);
    spilled_ += bytes.size();
  }

  // Hands the bytes held, in order, to `take` until it returns false; the spilled ones are read
  // through `buffer`, of `size` bytes, and `paced` is called after every read of them.
  template <typename Take>
  void Replay(char* buffer, std::size_t size, const std::function<void()>& paced,
              const Take& take) {
    if (!take(std::string_view(memory_))) return;
    for (unsigned long long done = 0; done < spilled_;) {
      const std::size_t got = spill_->ReadAt(
          done, buffer,
          static_cast<std::size_t>(std::min<unsigned long long>(size, spilled_ - done)));
      // The file was written a moment ago: less of it is a failure of the disk.
      if (got == 0) throw ports::IoError(ports::kReadBeyondEndOfFile);
      done += got;
      if (paced) paced();
      if (!take(std::string_view(buffer, got))) return;
    }
  }

 private:
  OpenSpillFile openSpill_;
  std::size_t memoryCap_;
  std::string memory_;
  std::unique_ptr<SpillFile> spill_;
  unsigned long long spilled_ = 0;
};

}  // namespace extraction
