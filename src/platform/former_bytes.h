// The former bytes of a result rewritten in place, kept where no journal beside it could be made
// (a folder that takes no new file): in memory up to 1 MiB, else in an unnamed file in the
// system's temporary folder. Only the run itself can put them back from there; a kill loses them.
#pragma once

#include <cstddef>
#include <string>

#include "platform/result_file_ops.h"

namespace platform {

class FormerBytes {
 public:
  explicit FormerBytes(ResultFileOps& ops) : ops_(ops) {}
  ~FormerBytes() { Close(); }
  FormerBytes(const FormerBytes&) = delete;
  FormerBytes& operator=(const FormerBytes&) = delete;

  // Keeps every byte of `reader`; returns how many.
  unsigned long long Keep(FileHandle reader);
  // Up to `size` of them at `offset`; fewer only at their end. Safe on several threads.
  std::size_t Read(unsigned long long offset, char* buffer, std::size_t size) const;
  void Close() noexcept;

 private:
  ResultFileOps& ops_;
  std::string inMemory_;
  FileHandle copy_ = kNoFile;
  unsigned long long length_ = 0;
};

}  // namespace platform
