// Page-aligned memory for the chunks that cross the system boundary: copying file data to and from
// memory whose alignment differs from the file's is several times slower on common processors.
#pragma once

#include <cstddef>
#include <new>

namespace extraction {

class ChunkBuffer {
 public:
  static constexpr std::size_t kAlignment = 4096;

  explicit ChunkBuffer(std::size_t size)
      : bytes_(static_cast<char*>(::operator new[](size, std::align_val_t{kAlignment}))) {}
  ~ChunkBuffer() { ::operator delete[](bytes_, std::align_val_t{kAlignment}); }
  ChunkBuffer(const ChunkBuffer&) = delete;
  ChunkBuffer& operator=(const ChunkBuffer&) = delete;

  char* get() const { return bytes_; }

 private:
  char* bytes_;
};

}  // namespace extraction
