#include "extraction/search_run.h"

#include <cstddef>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>

#include "extraction/extraction_rule.h"
#include "extraction/line_splitter.h"
#include "platform/file_system.h"
#include "platform/input_file.h"
#include "platform/result_file.h"

namespace extraction {

namespace {

constexpr std::size_t kChunkSize = std::size_t{1} << 20;
constexpr std::size_t kOutputCapacity = std::size_t{1} << 20;
// A label shows no more than this, and a gigabyte-long line must not reach the window.
constexpr std::size_t kStatusLimit = 4096;
constexpr std::string_view kLineEnd = "\r\n";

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

// Remembers the last line handed out, as cheaply as possible: a view while it lies in the chunk
// being read, a copy (cut to what a status can show) before that chunk is overwritten.
class LastLine {
 public:
  void Saw(std::string_view line, std::string_view chunk) {
    if (line.data() >= chunk.data() && line.data() + line.size() <= chunk.data() + chunk.size()) {
      view_ = line;
    } else {
      Keep(line);
    }
    seen_ = true;
  }
  // Called before the chunk that a view may point into is overwritten.
  void Settle() {
    if (view_.data() != nullptr) Keep(view_);
  }
  bool seen() const { return seen_; }
  const std::string& text() const { return copy_; }

 private:
  void Keep(std::string_view line) {
    copy_.assign(line.substr(0, kStatusLimit));
    view_ = {};
  }
  std::string_view view_;
  std::string copy_;
  bool seen_ = false;
};

// Reads the whole input once before the result is touched, so that a read failure leaves the result
// as it was and both paths may name the same file.
CheckedInput CheckInput(platform::InputFile& input, char* chunk, const StatusMessages& messages,
                        StatusLine& statusLine) {
  CheckedInput checked;
  bool rereadable = input.Rewind();
  if (!rereadable) checked.bytes.emplace();
  LineSplitter splitter;
  LastLine lastLine;
  for (;;) {
    lastLine.Settle();
    std::size_t got = 0;
    try {
      got = input.Read(chunk, kChunkSize);
    } catch (...) {
      statusLine.SetText(lastLine.seen() ? StatusText(messages.found, lastLine.text()) : "");
      throw;
    }
    if (got == 0) break;
    std::string_view bytes(chunk, got);
    bool goesOn = splitter.Feed(bytes, [&](std::string_view line) { lastLine.Saw(line, bytes); });
    if (!goesOn) {
      bytes = bytes.substr(0, bytes.find(LineSplitter::kEndOfFileMark));
    }
    checked.length += bytes.size();
    if (checked.bytes) checked.bytes->append(bytes);
    if (!goesOn) break;
  }
  return checked;
}

// Collects cut lines into large writes.
class ResultWriter {
 public:
  explicit ResultWriter(platform::ResultFile& file) : file_(file) {
    buffer_.reserve(kOutputCapacity);
  }

  void WriteLine(std::string_view line) {
    if (buffer_.size() + line.size() + kLineEnd.size() > kOutputCapacity) {
      Flush();
      if (line.size() + kLineEnd.size() > kOutputCapacity) {
        file_.Write(line);
        file_.Write(kLineEnd);
        return;
      }
    }
    buffer_.append(line);
    buffer_.append(kLineEnd);
  }

  void Flush() {
    file_.Write(buffer_);
    buffer_.clear();
  }

 private:
  platform::ResultFile& file_;
  std::string buffer_;
};

// Reads the input's first `checked.length` bytes again and writes every line cut by `parts`. In
// append mode on the same file, the lines written meanwhile lie beyond that length and are not
// read.
void WriteCutLines(platform::InputFile& input, const CheckedInput& checked, char* chunk,
                   const TemplateParts& parts, platform::ResultFile& result) {
  ResultWriter writer(result);
  LineSplitter splitter;
  auto writeCut = [&](std::string_view line) { writer.WriteLine(TrimLine(line, parts)); };
  if (checked.bytes) {
    splitter.Feed(*checked.bytes, writeCut);
  } else {
    input.Rewind();
    unsigned long long left = checked.length;
    while (left > 0) {
      std::size_t want = left < kChunkSize ? static_cast<std::size_t>(left) : kChunkSize;
      std::size_t got = input.Read(chunk, want);
      if (got == 0) break;  // the file shrank since it was checked: write what is there
      left -= got;
      splitter.Feed(std::string_view(chunk, got), writeCut);
    }
  }
  splitter.Finish(writeCut);
  writer.Flush();
}

platform::ResultMode ResultModeFor(const SearchSettings& settings,
                                   const platform::InputFile& input) {
  if (!settings.rewrite) return platform::ResultMode::kAppend;
  // Emptying the very file that was read would lose it if writing then failed.
  if (platform::IdentityOf(settings.resultPath) == input.Identity()) {
    return platform::ResultMode::kReplace;
  }
  return platform::ResultMode::kRewrite;
}

}  // namespace

void RunSearch(const SearchSettings& settings, const StatusMessages& messages,
               StatusLine& statusLine, Shell& shell) {
  statusLine.SetText("");
  if (!platform::IsExistingFile(settings.inputPath)) {
    statusLine.SetText(messages.noneFound);
    return;
  }
  platform::InputFile input(settings.inputPath);
  auto chunk = std::make_unique_for_overwrite<char[]>(kChunkSize);
  CheckedInput checked = CheckInput(input, chunk.get(), messages, statusLine);
  statusLine.SetText(messages.finished);

  platform::ResultFile result(settings.resultPath, ResultModeFor(settings, input));
  statusLine.SetText(StatusText(messages.savedIn, settings.resultPath));
  TemplateParts parts = ParseTemplate(settings.extractionTemplate, settings.delimiter,
                                      settings.marker, settings.numbering);
  WriteCutLines(input, checked, chunk.get(), parts, result);
  result.Close();
  input.Close();

  if (settings.showResult) shell.Open(settings.resultPath);
  statusLine.SetText(messages.finished);
}

}  // namespace extraction
