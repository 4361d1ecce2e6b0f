// A run's memory is bounded whatever its input: a line of a pipe or a device that never ends, or
// ends only after far more bytes than the process may take, is held beyond a cap in a scratch file,
// and the run can still be stopped. Each row runs in a child whose address space is limited to
// what it had plus a margin well below the line's length, so that holding the line in memory fails.
#include <gtest/gtest.h>
#include <malloc.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <string>

#include "extraction/search_run.h"
#include "ports/io_error.h"
#include "support/files.h"
#include "support/processor_limit.h"
#include "support/temp_folder.h"
#include "support/test_ports.h"

namespace extraction {
namespace {

using support::ReadFile;

namespace fs = std::filesystem;

constexpr std::size_t kMiB = std::size_t{1} << 20;
// More than the slots, the stacks and the held part of a line take on one or two processors.
constexpr std::size_t kAddressMargin = 160 * kMiB;
// More than any row writes.
constexpr rlim_t kFileSizeLimit = rlim_t{4} << 30;

// How the child's run ended, as its exit status.
enum ChildExit : int {
  kAsExpected = 0,
  kOutOfMemory = 10,
  kFailed = 11,
  kOtherOutcome = 12,
  kNoLimit = 13,
};

std::size_t AddressSpaceInUse() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmSize:", 0) == 0) return std::stoull(line.substr(7)) * 1024;
  }
  return 0;
}

// Stops the run once it has gone on for `duration`.
class StopAfter : public ports::RunProgress {
 public:
  explicit StopAfter(std::chrono::milliseconds duration)
      : end_(std::chrono::steady_clock::now() + duration) {}
  bool KeepGoing() override { return std::chrono::steady_clock::now() < end_; }

 private:
  std::chrono::steady_clock::time_point end_;
};

struct Row {
  const char* name;
  unsigned processors;
  // Writes the input into the pipe at this path in a process of its own; empty: the input path is
  // read as it is.
  std::size_t pipedLineLength;
};

class BoundedMemoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers reserve terabytes of addresses, which no limit leaves room for";
#endif
    dir_ = support::MakeTempFolder("bounded-memory");
  }
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }

  // Runs `run` in a child limited to its address space plus kAddressMargin, on `processors`.
  template <typename Run>
  int InLimitedChild(unsigned processors, const Run& run) {
    const pid_t child = ::fork();
    if (child < 0) return -1;
    if (child == 0) {
      int exitStatus = kFailed;
      try {
        const support::ProcessorLimit limit(processors);
        // One heap for every thread: each thread's own would reserve 64 MiB of addresses.
        mallopt(M_ARENA_MAX, 1);
        ::setenv("TMPDIR", dir_.c_str(), 1);
        rlimit bound{};
        bound.rlim_cur = bound.rlim_max = AddressSpaceInUse() + kAddressMargin;
        if (::setrlimit(RLIMIT_AS, &bound) != 0) ::_exit(kNoLimit);
        // A run that is not stopped must fail on its scratch file, not fill the disk.
        ::signal(SIGXFSZ, SIG_IGN);
        bound.rlim_cur = bound.rlim_max = kFileSizeLimit;
        if (::setrlimit(RLIMIT_FSIZE, &bound) != 0) ::_exit(kNoLimit);
        exitStatus = run();
      } catch (const std::bad_alloc&) {
        exitStatus = kOutOfMemory;
      } catch (const ports::IoError& error) {
        std::fprintf(stderr, "the run failed: %d %s\n", error.code(), error.what());
        exitStatus = kFailed;
      } catch (...) {
        exitStatus = kFailed;
      }
      ::_exit(exitStatus);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  // Files left in the folder besides the ones named.
  std::vector<std::string> StraysBesides(std::initializer_list<std::string> names) const {
    std::vector<std::string> strays;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      const std::string name = entry.path().filename().string();
      if (std::find(names.begin(), names.end(), name) == names.end()) strays.push_back(name);
    }
    return strays;
  }

  fs::path dir_;
};

TEST_F(BoundedMemoryTest, ADeviceLineThatNeverEndsIsStoppedWithinTheLimit) {
  for (unsigned processors : {1u, 2u}) {
    SCOPED_TRACE(std::to_string(processors) + " processor(s)");
    std::ofstream(PathOf("out.txt"), std::ios::binary) << "kept\r\n";
    const int exitStatus = InLimitedChild(processors, [&] {
      SearchSettings settings;
      settings.inputPath = "/dev/zero";
      settings.resultPath = PathOf("out.txt");
      settings.extractionTemplate = "C:\\data\\/*\\.txt";
      settings.rewrite = true;
      StopAfter progress(std::chrono::milliseconds(500));
      support::SilentStatusLine status;
      support::RecordingShell shell;
      return RunSearch(settings, StatusMessages{}, status, shell, progress) ==
                     ports::RunOutcome::kStopped
                 ? kAsExpected
                 : kOtherOutcome;
    });
    ASSERT_NE(exitStatus, kNoLimit) << "the address space could not be limited";
    EXPECT_EQ(exitStatus, kAsExpected);
    EXPECT_EQ(ReadFile(PathOf("out.txt")), "kept\r\n");
    EXPECT_EQ(StraysBesides({"out.txt"}), std::vector<std::string>{});
  }
}

TEST_F(BoundedMemoryTest, APipedLineLongerThanTheLimitIsCutWhole) {
  const std::size_t length = 2 * kAddressMargin;
  const std::string fifo = PathOf("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (unsigned processors : {1u, 2u}) {
    SCOPED_TRACE(std::to_string(processors) + " processor(s)");
    // The writer, a process of its own: a line without the prefix, cut at its suffix near the end.
    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
      FILE* out = std::fopen(fifo.c_str(), "wb");
      if (out == nullptr) ::_exit(1);
      const std::string piece(kMiB, 'n');
      for (std::size_t written = 0; written < length; written += piece.size()) {
        if (std::fwrite(piece.data(), 1, piece.size(), out) != piece.size()) ::_exit(1);
      }
      std::fputs(".txt tail\r\nC:\\data\\t.txt\n", out);
      ::_exit(std::fclose(out) == 0 ? 0 : 1);
    }
    const int exitStatus = InLimitedChild(processors, [&] {
      SearchSettings settings;
      settings.inputPath = fifo;
      settings.resultPath = PathOf("out.txt");
      settings.extractionTemplate = "C:\\data\\/*\\.txt";
      settings.rewrite = true;
      support::SilentStatusLine status;
      support::RecordingShell shell;
      RunSearch(settings, StatusMessages{}, status, shell);
      return kAsExpected;
    });
    int writerStatus = 0;
    if (exitStatus != kAsExpected) ::kill(writer, SIGKILL);
    while (::waitpid(writer, &writerStatus, 0) < 0 && errno == EINTR) {
    }
    ASSERT_NE(exitStatus, kNoLimit) << "the address space could not be limited";
    EXPECT_EQ(exitStatus, kAsExpected);
    // Compared piece by piece: the line is longer than this process should hold twice.
    std::ifstream result(PathOf("out.txt"), std::ios::binary);
    std::string piece(kMiB, '\0');
    const std::string expectedPiece(kMiB, 'n');
    std::size_t same = 0;
    for (std::size_t at = 0; at < length; at += kMiB) {
      result.read(piece.data(), static_cast<std::streamsize>(kMiB));
      if (piece == expectedPiece) ++same;
    }
    EXPECT_EQ(same, length / kMiB);
    std::string rest{std::istreambuf_iterator<char>(result), {}};
    EXPECT_EQ(rest, "\r\nt\r\n");
    EXPECT_EQ(StraysBesides({"out.txt", "fifo"}), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace extraction
