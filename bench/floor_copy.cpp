// The cheapest run there could be: reads the input once in blocks of 1 MiB, as the search does, and
// writes as many bytes as the search's result holds to a fresh file, cutting nothing. The bench
// script times it beside each search as the floor the search is measured against.
//
// Usage: floor_copy INPUT OUTPUT BYTES
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::size_t kBlock = std::size_t{1} << 20;

bool WriteAll(int fd, const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s INPUT OUTPUT BYTES\n", argv[0]);
    return 2;
  }
  unsigned long long toWrite = std::strtoull(argv[3], nullptr, 10);
  const int in = ::open(argv[1], O_RDONLY);
  const int out = ::open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (in < 0 || out < 0) {
    std::fprintf(stderr, "%s: %s\n", argv[0], std::strerror(errno));
    return 1;
  }
  // Page-aligned, as the search's buffers are.
  void* memory = nullptr;
  if (::posix_memalign(&memory, 4096, kBlock) != 0) return 1;
  char* buffer = static_cast<char*>(memory);
  std::memset(buffer, 'x', kBlock);
  for (;;) {
    const ssize_t got = ::read(in, buffer, kBlock);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      std::fprintf(stderr, "%s: %s\n", argv[0], std::strerror(errno));
      return 1;
    }
    if (got == 0) break;
    const std::size_t size = static_cast<std::size_t>(
        std::min<unsigned long long>(toWrite, static_cast<unsigned long long>(got)));
    if (!WriteAll(out, buffer, size)) return 1;
    toWrite -= size;
  }
  // A result longer than its input (LF-only lines gain a CR each) is written on.
  while (toWrite > 0) {
    const std::size_t size =
        static_cast<std::size_t>(std::min<unsigned long long>(toWrite, kBlock));
    if (!WriteAll(out, buffer, size)) return 1;
    toWrite -= size;
  }
  if (::close(out) != 0 || ::close(in) != 0) return 1;
  std::free(memory);
  return 0;
}
