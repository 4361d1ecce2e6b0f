/*
 * Opens a file or standard input and turns it into the callbacks a cut reads through. The
 * constructor settles the length and whether the bytes can be read twice; Reading then chooses
 * between the input itself and the result's former bytes. The callbacks refer back to this object
 * or the result and own neither.
 */
#include "extraction/input_source.h"

#include <chrono>
#include <cstddef>
#include <memory>
#include <string_view>

#include "platform/file_system.h"
#include "platform/input_file.h"
#include "platform/readable_input.h"
#include "platform/result_file.h"
#include "platform/scratch_file.h"
#include "platform/standard_input.h"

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

std::unique_ptr<platform::ReadableInput> Open(const JobInput& input) {
  if (input.kind == JobInput::Kind::kStandardInput) {
    return std::make_unique<platform::StandardInput>(platform::StandardInput::Tag{});
  }
  return std::make_unique<platform::InputFile>(input.path);
}

}  // namespace

InputSource::InputSource(const JobInput& input) : input_(Open(input)) {
  length_ = input_->Length();
  // Decided before a zero length is dropped: a Length() of 0 leaves this true and length_ empty,
  // so Reading still offers readAgain.
  canReadTwice_ = length_.has_value();
  // A file the system makes up as it is read counts no bytes, and is read to its end instead.
  if (length_ == 0ULL) length_.reset();
}

// Defined here, where ReadableInput is a complete type, as unique_ptr needs in order to delete it.
InputSource::~InputSource() = default;

bool InputSource::Is(const platform::FileIdentity& identity) const {
  return input_->Identity() == identity;
}

CutInput InputSource::Reading(const platform::ResultFile* sameFileResult) {
  CutInput source;
  source.length = length_;
  if (sameFileResult != nullptr && sameFileResult->OverwritesInPlace()) {
    // The input's own bytes are being overwritten; the copy kept to restore them is the input.
    formerPosition_ = 0;
    // Copies of this callback share formerPosition_: reads that return 4096 and then 100 bytes
    // leave it at 4196.
    source.read = [this, sameFileResult](char* buffer, std::size_t size) {
      std::size_t got = sameFileResult->ReadFormer(formerPosition_, buffer, size);
      formerPosition_ += got;
      return got;
    };
    // Takes its own offset and leaves formerPosition_ alone, so rereading does not disturb the
    // sequential read.
    source.readAgain = [sameFileResult](unsigned long long offset, char* buffer, std::size_t size) {
      return sameFileResult->ReadFormer(offset, buffer, size);
    };
  } else {
    platform::ReadableInput& input = *input_;
    source.read = [&input](char* buffer, std::size_t size) { return input.Read(buffer, size); };
    if (canReadTwice_) {
      source.readAgain = [&input](unsigned long long offset, char* buffer, std::size_t size) {
        return input.ReadAt(offset, buffer, size);
      };
    } else {
      source.readWithin = [&input](char* buffer, std::size_t size,
                                   std::chrono::milliseconds limit) {
        return input.ReadWithin(buffer, size, limit);
      };
      // Set only where readAgain is not, since a line that cannot be reread has to be held; each
      // call makes a new file.
      source.openSpill = []() -> std::unique_ptr<SpillFile> {
        return std::make_unique<ScratchSpill>();
      };
    }
  }
  return source;
}

void InputSource::Close() noexcept { input_->Close(); }

}  // namespace extraction
