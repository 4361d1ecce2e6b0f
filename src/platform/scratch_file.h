// A file with no name that holds bytes too many to keep in memory for a while, and is gone as soon
// as it is closed, whatever ends the program: it can never be left over. It lives in the system's
// folder for temporary files. Every failure is thrown as an IoError.
#pragma once

#include <cstddef>
#include <string_view>

namespace platform {

class ScratchFile {
 public:
  ScratchFile();
  ~ScratchFile();
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  // Adds `bytes` at the end.
  void Append(std::string_view bytes);
  // Up to `size` bytes from `offset`; fewer only at the end.
  std::size_t ReadAt(unsigned long long offset, char* buffer, std::size_t size);

 private:
#ifdef _WIN32
  void* handle_;
#else
  int fd_;
#endif
  unsigned long long size_ = 0;
};

}  // namespace platform
