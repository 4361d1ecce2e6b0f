#include "extraction/search_run.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "extraction/chunk_buffer.h"
#include "extraction/cut_lines.h"
#include "extraction/extraction_rule.h"
#include "extraction/line_splitter.h"
#include "extraction/progress_ticker.h"
#include "platform/file_system.h"
#include "platform/input_file.h"
#include "platform/result_file.h"

namespace extraction {

namespace {

constexpr std::size_t kChunkSize = std::size_t{1} << 20;
// A label shows no more than this, and a gigabyte-long line must not reach the window.
constexpr std::size_t kStatusLimit = 4096;

std::string StatusText(std::string_view message, std::string_view detail) {
  std::string text(message.substr(0, kStatusLimit));
  text.append(detail.substr(0, kStatusLimit - text.size()));
  return text;
}

// What the checking pass learnt: how many bytes make up the input (up to an end-of-file mark), and
// the bytes themselves when the file cannot be read a second time.
struct CheckedInput {
  unsigned long long length = 0;
  std::optional<std::string> bytes;
};

// Follows, chunk by chunk, the last complete line of the input, which a failing read reports. Only
// the bytes around the last line end of a chunk are looked at, not every line.
class LastLineTracker {
 public:
  void Follow(std::string_view chunk) {
    // memchr first: a chunk with no line end at all is not searched backwards byte by byte.
    if (std::memchr(chunk.data(), '\n', chunk.size()) == nullptr) {
      AppendShown(current_, chunk);
      return;
    }
    std::size_t lastEnd = chunk.rfind('\n');
    std::string_view before = chunk.substr(0, lastEnd);
    std::size_t previousEnd = before.rfind('\n');
    if (previousEnd == std::string_view::npos) {
      last_.swap(current_);
      AppendShown(last_, before);
    } else {
      last_.clear();
      AppendShown(last_, before.substr(previousEnd + 1));
    }
    current_.clear();
    AppendShown(current_, chunk.substr(lastEnd + 1));
    seen_ = true;
  }
  std::string Status(const StatusMessages& messages) const {
    return seen_ ? StatusText(messages.found, last_) : std::string();
  }

 private:
  // CRs are no part of a line, and no more than a status can show is kept.
  static void AppendShown(std::string& line, std::string_view piece) {
    for (char c : piece.substr(0, kStatusLimit)) {
      if (line.size() == kStatusLimit) return;
      if (c != '\r') line.push_back(c);
    }
  }
  std::string last_;
  std::string current_;
  bool seen_ = false;
};

// Reads the whole input once before the result is touched, so that a read failure leaves the result
// as it was and both paths may name the same file. Only the end-of-file mark is looked for here.
CheckedInput CheckInput(platform::InputFile& input, char* chunk, const StatusMessages& messages,
                        StatusLine& statusLine, ProgressTicker& ticker) {
  CheckedInput checked;
  if (!input.Rewind()) checked.bytes.emplace();
  LastLineTracker lastLine;
  for (;;) {
    std::size_t got = 0;
    try {
      got = input.Read(chunk, kChunkSize);
    } catch (...) {
      statusLine.SetText(lastLine.Status(messages));
      throw;
    }
    if (got == 0) break;
    std::string_view bytes(chunk, got);
    const void* mark = std::memchr(chunk, LineSplitter::kEndOfFileMark, got);
    if (mark != nullptr)
      bytes = bytes.substr(0, static_cast<std::size_t>(static_cast<const char*>(mark) - chunk));
    lastLine.Follow(bytes);
    checked.length += bytes.size();
    if (checked.bytes) checked.bytes->append(bytes);
    if (mark != nullptr) break;
    if (ticker.Due()) ticker.Tick(lastLine.Status(messages));
  }
  return checked;
}

void Run(const SearchSettings& settings, const StatusMessages& messages, StatusLine& statusLine,
         Shell& shell, RunProgress* progress) {
  ProgressTicker ticker(progress, statusLine);
  statusLine.SetText("");
  if (!platform::IsExistingFile(settings.inputPath)) {
    statusLine.SetText(messages.noneFound);
    return;
  }
  platform::InputFile input(settings.inputPath);
  ChunkBuffer chunk(kChunkSize);
  CheckedInput checked = CheckInput(input, chunk.get(), messages, statusLine, ticker);
  statusLine.SetText(messages.finished);

  // Known before the result is opened, which may replace the file the path names.
  const bool resultIsInput = platform::IdentityOf(settings.resultPath) == input.Identity();
  platform::ResultFile result(settings.resultPath, settings.rewrite
                                                       ? platform::ResultMode::kRewrite
                                                       : platform::ResultMode::kAppend);
  statusLine.SetText(StatusText(messages.savedIn, settings.resultPath));
  TemplateParts parts = ParseTemplate(settings.extractionTemplate, settings.delimiter,
                                      settings.marker, settings.numbering);
  ReadAt readAt;
  if (checked.bytes) {
    readAt = [&bytes = *checked.bytes](unsigned long long offset, char* buffer, std::size_t size) {
      std::size_t count =
          std::min<std::size_t>(size, bytes.size() - static_cast<std::size_t>(offset));
      std::memcpy(buffer, bytes.data() + offset, count);
      return count;
    };
  } else if (resultIsInput && result.OverwritesInPlace()) {
    // The input's own bytes are being overwritten; the copy kept to restore them is the input.
    readAt = [&result](unsigned long long offset, char* buffer, std::size_t size) {
      return result.ReadFormer(offset, buffer, size);
    };
  } else {
    readAt = [&input](unsigned long long offset, char* buffer, std::size_t size) {
      return input.ReadAt(offset, buffer, size);
    };
  }
  WriteCutLines(readAt, checked.length, parts, result, [&ticker] {
    if (ticker.Due()) ticker.Tick();
  });
  result.Commit();
  input.Close();

  if (settings.showResult) shell.Open(settings.resultPath);
  statusLine.SetText(messages.finished);
}

}  // namespace

void RunSearch(const SearchSettings& settings, const StatusMessages& messages,
               StatusLine& statusLine, Shell& shell) {
  Run(settings, messages, statusLine, shell, nullptr);
}

RunOutcome RunSearch(const SearchSettings& settings, const StatusMessages& messages,
                     StatusLine& statusLine, Shell& shell, RunProgress& progress) {
  try {
    Run(settings, messages, statusLine, shell, &progress);
  } catch (const RunStopped&) {
    statusLine.SetText("");
    return RunOutcome::kStopped;
  }
  return RunOutcome::kFinished;
}

}  // namespace extraction
