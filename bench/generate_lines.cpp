// Writes a deterministic text file of mixed file-listing and log-like lines for timing a search
// run: the same size and seed always give the same bytes, on every machine, so figures taken on
// different days compare. Lines average about 60 bytes and mostly end in CR LF, as files from the
// original Windows platform do; a few end in LF alone or hold a stray CR.
//
// With the shape "short", lines average about 10 bytes instead: short names, half of them ending in
// ".txt", which stress what a run spends on every line rather than on every byte.
//
// Usage: generate_lines OUTPUT SIZE_IN_BYTES [SEED [mixed|short]]
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

// A fixed, portable generator: the distributions of <random> differ between standard libraries,
// which would make the file depend on the compiler.
class SplitMix64 {
 public:
  explicit SplitMix64(std::uint64_t seed) : state_(seed) {}

  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }

  // In [0, bound); the modulo bias is irrelevant for test data.
  std::size_t Below(std::size_t bound) { return static_cast<std::size_t>(Next() % bound); }

 private:
  std::uint64_t state_;
};

template <std::size_t N>
std::string_view Pick(SplitMix64& rng, const std::string_view (&choices)[N]) {
  return choices[rng.Below(N)];
}

constexpr std::string_view kFolders[] = {
    "reports",
    "archive\\2019",
    "archive\\2020",
    "invoices",
    "scans\\incoming",
    "logs",
    "projects\\alpha\\docs",
    "projects\\beta",
    "users\\anna\\notes",
    "backup\\weekly",
    // Names in the Windows-1252 code page: bytes above 0x7F are ordinary line bytes.
    "r\xe9sum\xe9s",
    "\xdc"
    "bersicht",
};
constexpr std::string_view kStems[] = {
    "q3_summary",   "readme",          "notes",     "minutes_board", "invoice",
    "scan",         "draft",           "todo",      "changelog",     "meeting",
    "budget_final", "contract_signed", "inventory", "caf\xe9_menu",
};
constexpr std::string_view kOtherExtensions[] = {".csv", ".log", ".doc", ".jpg", ".xml", ".bak"};
constexpr std::string_view kLevels[] = {"INFO ", "DEBUG", "WARN ", "ERROR", "INFO ", "INFO "};
constexpr std::string_view kEvents[] = {
    "opened", "indexed", "copied", "scanned", "queued for upload", "checksum ok for",
};
constexpr std::string_view kMessages[] = {
    "connection to db-02 re-established after 3 attempts",
    "cache hit ratio 0.93, evicted 112 entries",
    "retry 2/5 for job",
    "user session expired, token refreshed",
    "scheduler tick, 14 tasks pending",
    "worker pool resized from 8 to 12 threads",
};

void AppendNumber(std::string& line, std::uint64_t value, int width) {
  char digits[24];
  std::snprintf(digits, sizeof digits, "%0*llu", width, static_cast<unsigned long long>(value));
  line += digits;
}

void AppendName(std::string& line, SplitMix64& rng) {
  line += Pick(rng, kStems);
  if (rng.Below(2) == 0) {
    line += '_';
    AppendNumber(line, rng.Below(10000), 4);
  }
}

void AppendDataPath(std::string& line, SplitMix64& rng, std::string_view extension) {
  line += "C:\\data\\";
  line += Pick(rng, kFolders);
  line += '\\';
  AppendName(line, rng);
  line += extension;
}

void AppendTimestamp(std::string& line, SplitMix64& rng) {
  line += "2024-";
  AppendNumber(line, 1 + rng.Below(12), 2);
  line += '-';
  AppendNumber(line, 1 + rng.Below(28), 2);
  line += ' ';
  AppendNumber(line, rng.Below(24), 2);
  line += ':';
  AppendNumber(line, rng.Below(60), 2);
  line += ':';
  AppendNumber(line, rng.Below(60), 2);
  line += '.';
  AppendNumber(line, rng.Below(1000), 3);
  line += ' ';
  line += Pick(rng, kLevels);
  line += " [worker-";
  AppendNumber(line, rng.Below(16), 2);
  line += "] ";
}

// One line without its line end. The mix leans on lines that hold both 'C:\data\' and '.txt', and
// keeps a share of lines that hold one, neither, or the two in an awkward order, so that a cut that
// only handles the easy shape shows up as a mismatch.
void MakeLine(std::string& line, SplitMix64& rng) {
  line.clear();
  const std::size_t kind = rng.Below(1000);
  if (kind < 480) {
    AppendDataPath(line, rng, ".txt");
  } else if (kind < 580) {
    AppendDataPath(line, rng, Pick(rng, kOtherExtensions));
  } else if (kind < 780) {
    AppendTimestamp(line, rng);
    line += Pick(rng, kEvents);
    line += ' ';
    AppendDataPath(line, rng, ".txt");
    line += " (";
    AppendNumber(line, rng.Below(1000000), 1);
    line += " bytes)";
  } else if (kind < 900) {
    AppendTimestamp(line, rng);
    line += Pick(rng, kMessages);
    line += ' ';
    AppendNumber(line, rng.Below(100000), 1);
  } else if (kind < 950) {
    line += "D:\\mirror\\";
    line += Pick(rng, kFolders);
    line += '\\';
    AppendName(line, rng);
    line += ".txt";
  } else if (kind < 970) {
    // The suffix stands before the prefix: it must be looked for only after the prefix.
    AppendName(line, rng);
    line += ".txt copied to ";
    AppendDataPath(line, rng, ".txt.bak");
  } else if (kind < 980) {
    // Only the first occurrence of the prefix is cut off.
    line += "C:\\data\\";
    AppendDataPath(line, rng, ".txt");
  } else if (kind < 990) {
    AppendTimestamp(line, rng);
    // A progress meter redrawn in place: the stray CRs are dropped from the line.
    line += "copying C:\\data\\";
    line += Pick(rng, kFolders);
    line += " 25%\r50%\r75%\r100%";
  }
  // The remaining 1% stay empty lines.
}

void MakeShortLine(std::string& line, SplitMix64& rng) {
  line.clear();
  for (std::size_t i = 0, n = 2 + rng.Below(4); i < n; ++i) {
    line += static_cast<char>('a' + rng.Below(26));
  }
  if (rng.Below(2) == 0) {
    line += ".txt";
  } else {
    for (int i = 0; i < 3; ++i) line += static_cast<char>('0' + rng.Below(10));
  }
}

bool WriteAll(std::FILE* file, std::string_view bytes) {
  return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 5) {
    std::fprintf(stderr, "usage: %s OUTPUT SIZE_IN_BYTES [SEED [mixed|short]]\n", argv[0]);
    return 2;
  }
  const std::string outputPath = argv[1];
  char* end = nullptr;
  errno = 0;
  const unsigned long long size = std::strtoull(argv[2], &end, 10);
  if (errno != 0 || end == argv[2] || *end != '\0') {
    std::fprintf(stderr, "%s: bad size '%s'\n", argv[0], argv[2]);
    return 2;
  }
  const std::uint64_t seed = argc >= 4 ? std::strtoull(argv[3], nullptr, 10) : 20240317;
  const bool shortLines = argc == 5 && std::string_view(argv[4]) == "short";

  // Written under a temporary name and renamed at the end, so that an interrupted run never
  // leaves a short file that looks finished.
  const std::string temporaryPath = outputPath + ".partial";
  std::FILE* file = std::fopen(temporaryPath.c_str(), "wb");
  if (file == nullptr) {
    std::fprintf(stderr, "%s: %s: %s\n", argv[0], temporaryPath.c_str(), std::strerror(errno));
    return 1;
  }
  static char buffer[1 << 20];
  std::setvbuf(file, buffer, _IOFBF, sizeof buffer);

  SplitMix64 rng(seed);
  std::string line;
  unsigned long long written = 0;
  unsigned long long lines = 0;
  bool ok = true;
  while (ok) {
    if (shortLines) {
      MakeShortLine(line, rng);
    } else {
      MakeLine(line, rng);
    }
    line += rng.Below(100) == 0 ? "\n" : "\r\n";
    if (written + line.size() > size) break;
    ok = WriteAll(file, line);
    written += line.size();
    ++lines;
  }
  // Pads to the exact size with one last line, so that the size alone identifies the file.
  const unsigned long long rest = size - written;
  if (ok && rest > 0) {
    line.assign(static_cast<std::size_t>(rest), '-');
    line.back() = '\n';
    if (rest >= 2) line[line.size() - 2] = '\r';
    ok = WriteAll(file, line);
    ++lines;
  }
  if (std::fclose(file) != 0) ok = false;
  if (!ok || std::rename(temporaryPath.c_str(), outputPath.c_str()) != 0) {
    std::fprintf(stderr, "%s: %s: %s\n", argv[0], outputPath.c_str(), std::strerror(errno));
    std::remove(temporaryPath.c_str());
    return 1;
  }
  std::printf("%s: %llu bytes, %llu lines, %.1f bytes a line\n", outputPath.c_str(), size, lines,
              lines > 0 ? static_cast<double>(size) / static_cast<double>(lines) : 0.0);
  return 0;
}
