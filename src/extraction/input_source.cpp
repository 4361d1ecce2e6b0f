#include "extraction/input_source.h"

#include <chrono>
#include <cstddef>
#include <memory>
#include <string_view>

#include "platform/scratch_file.h"

namespace extraction {

namespace {

// Where a long line of a pipe goes beyond what memory holds.
class ScratchSpill final : public SpillFile {
 public:
  void Append(std::string_view bytes) override { file_.Append(bytes); }
  std::size_t ReadAt(unsigned long long offset, char* buffer, std::size_t size) override {
    return file_.ReadAt(offset, buffer, size);
  }

 private:
  platform::ScratchFile file_;
};

// The length counted, and whether the input can be read at any offset up to it.
template <typename File>
std::optional<unsigned long long> CountedLength(const File& file, bool& canReadTwice) {
  std::optional<unsigned long long> length = file.Length();
  canReadTwice = length.has_value();
  // A file the system makes up as it is read counts no bytes, and is read to its end instead.
  if (length == 0ULL) length.reset();
  return length;
}

template <typename File>
void ReadFrom(File& file, bool canReadTwice, CutInput& source) {
  source.read = [&file](char* buffer, std::size_t size) { return file.Read(buffer, size); };
  if (canReadTwice) {
    source.readAgain = [&file](unsigned long long offset, char* buffer, std::size_t size) {
      return file.ReadAt(offset, buffer, size);
    };
  } else {
    source.readWithin = [&file](char* buffer, std::size_t size, std::chrono::milliseconds limit) {
      return file.ReadWithin(buffer, size, limit);
    };
    source.openSpill = []() -> std::unique_ptr<SpillFile> {
      return std::make_unique<ScratchSpill>();
    };
  }
}

}  // namespace

InputSource::InputSource(const std::string& path)
    : file_(std::make_unique<platform::InputFile>(path)) {
  length_ = CountedLength(*file_, canReadTwice_);
}

InputSource::InputSource(platform::StandardInput::Tag tag)
    : standard_(std::make_unique<platform::StandardInput>(tag)) {
  length_ = CountedLength(*standard_, canReadTwice_);
}

InputSource::~InputSource() = default;

platform::FileIdentity InputSource::Identity() const {
  return file_ ? file_->Identity() : standard_->Identity();
}

CutInput InputSource::Reading(const platform::ResultFile* sameFileResult) {
  CutInput source;
  source.length = length_;
  if (sameFileResult != nullptr && sameFileResult->OverwritesInPlace()) {
    // The input's own bytes are being overwritten; the copy kept to restore them is the input.
    formerPosition_ = 0;
    source.read = [this, sameFileResult](char* buffer, std::size_t size) {
      std::size_t got = sameFileResult->ReadFormer(formerPosition_, buffer, size);
      formerPosition_ += got;
      return got;
    };
    source.readAgain = [sameFileResult](unsigned long long offset, char* buffer, std::size_t size) {
      return sameFileResult->ReadFormer(offset, buffer, size);
    };
  } else if (file_) {
    ReadFrom(*file_, canReadTwice_, source);
  } else {
    ReadFrom(*standard_, canReadTwice_, source);
  }
  return source;
}

void InputSource::Close() noexcept {
  if (file_) file_->Close();
  if (standard_) standard_->Close();
}

}  // namespace extraction
