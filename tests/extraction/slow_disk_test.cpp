// A rewrite onto a disk that takes bytes slowly, made slow for real by the block I/O controller:
// the run goes at the disk's pace, asking its caller all along, so that it can still be stopped
// with the file as it was, instead of hurrying the bytes into memory and then holding the caller
// in the final flush for as long as the disk needs. Skipped where the controller cannot be used
// (no root, no cgroup v1 block I/O hierarchy, a temporary folder on no block device).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "extraction/search_run.h"
#include "support/temp_folder.h"
#include "support/test_ports.h"

namespace extraction {
namespace {

namespace fs = std::filesystem;

// Slow enough that the result below takes the disk about three seconds.
constexpr unsigned long long kBytesPerSecond = 10ull << 20;
constexpr std::size_t kResultBytes = std::size_t{30} << 20;

const fs::path kBlockIoRoot = "/sys/fs/cgroup/blkio";

bool WriteText(const fs::path& path, const std::string& text) {
  std::ofstream out(path);
  out << text << std::flush;
  return static_cast<bool>(out);
}

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// "major:minor" of the disk that holds `path`: the controller limits whole disks, not partitions.
std::optional<std::string> DiskOf(const fs::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  const fs::path device = "/sys/dev/block/" + std::to_string(major(info.st_dev)) + ":" +
                          std::to_string(minor(info.st_dev));
  std::error_code error;
  if (!fs::exists(device / "dev", error)) return std::nullopt;
  const fs::path disk =
      fs::exists(device / "partition", error) ? fs::canonical(device, error).parent_path() : device;
  std::string number = ReadText(disk / "dev");
  while (!number.empty() && (number.back() == '\n' || number.back() == ' ')) number.pop_back();
  if (number.empty()) return std::nullopt;
  return number;
}

class SlowDiskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = support::MakeTempFolder("slow-disk");
    if (::geteuid() != 0) GTEST_SKIP() << "limiting a disk takes root";
    std::optional<std::string> disk = DiskOf(dir_);
    if (!disk) GTEST_SKIP() << "the temporary folder is on no block device";
    group_ = kBlockIoRoot / ("votamberlit-slow-" + std::to_string(::getpid()));
    std::error_code error;
    if (!fs::exists(kBlockIoRoot / "blkio.throttle.write_bps_device", error) ||
        !fs::create_directory(group_, error)) {
      group_.clear();
      GTEST_SKIP() << "no cgroup v1 block I/O controller to limit the disk with";
    }
    if (!WriteText(group_ / "blkio.throttle.write_bps_device",
                   *disk + " " + std::to_string(kBytesPerSecond))) {
      GTEST_SKIP() << "the block I/O controller refused to limit disk " << *disk;
    }
  }

  // From here on, what this process writes reaches the disk at kBytesPerSecond.
  void SlowDown() { ASSERT_TRUE(WriteText(group_ / "cgroup.procs", std::to_string(::getpid()))); }

  void TearDown() override {
    if (!group_.empty()) {
      WriteText(kBlockIoRoot / "cgroup.procs", std::to_string(::getpid()));
      ::rmdir(group_.c_str());
    }
    fs::remove_all(dir_);
  }

  fs::path dir_;
  fs::path group_;
};

TEST_F(SlowDiskTest, ARewriteGoesAtTheDisksPaceAndCanBeStopped) {
  const fs::path input = dir_ / "in.txt";
  const fs::path result = dir_ / "out.txt";
  {
    std::ofstream out(input, std::ios::binary);
    const std::string line(62, 'x');
    for (std::size_t written = 0; written < kResultBytes; written += line.size() + 2) {
      out << line << "\r\n";
    }
  }
  WriteText(result, "kept");
  ::sync();
  SlowDown();

  SearchSettings settings;
  settings.inputPath = input.string();
  settings.resultPath = result.string();
  settings.extractionTemplate = "/*\\";
  settings.rewrite = true;
  support::SilentStatusLine status;
  support::RecordingShell shell;
  // A run at the disk's pace is asked about once for every mebibyte it writes; one that hurries
  // into memory only a few times in all before its final flush.
  support::ScriptedProgress progress(11);
  EXPECT_EQ(RunSearch(settings, StatusMessages{}, status, shell, progress),
            ports::RunOutcome::kStopped);
  EXPECT_TRUE(ReadText(result) == "kept");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);
}

}  // namespace
}  // namespace extraction
