/*
 * Reads the process's standard input, either as a disk file of known length or as a stream without
 * one. The constructor decides which, and length_ records it: with a length, Read names offsets
 * counted from start_, where the handle stood at construction; without one, it reads at the
 * handle's own position. Read advances position_, ReadAt leaves it alone.
 */
#include "platform/standard_input.h"

#include <windows.h>

#include "platform/win32/handle_reads.h"
#include "platform/win32/system_error_codes.h"

namespace platform {

namespace {

HANDLE Input() { return ::GetStdHandle(STD_INPUT_HANDLE); }

}  // namespace

StandardInput::StandardInput(Tag) {
  const HANDLE input = Input();
  if (input == nullptr || input == INVALID_HANDLE_VALUE) {
    throw IoErrorFromSystemError(ERROR_INVALID_HANDLE);
  }
  if (::GetFileType(input) != FILE_TYPE_DISK) return;
  LARGE_INTEGER at{};
  LARGE_INTEGER size{};
  if (!::SetFilePointerEx(input, LARGE_INTEGER{}, &at, FILE_CURRENT) ||
      !::GetFileSizeEx(input, &size)) {
    return;
  }
  start_ = static_cast<unsigned long long>(at.QuadPart);
  const auto bytes = static_cast<unsigned long long>(size.QuadPart);
  // A handle already past the end gives 0 rather than a wrapped difference: start 120 in a file of
  // 100 bytes.
  length_ = bytes > start_ ? bytes - start_ : 0;
}

std::size_t StandardInput::Read(char* buffer, std::size_t size) {
  const std::size_t got = ReadFrom(Input(), start_ + position_, buffer, size,
                                   length_ ? ReadPlace::kAtOffset : ReadPlace::kHandlePosition);
  position_ += got;
  return got;
}

std::size_t StandardInput::ReadAt(unsigned long long offset, char* buffer, std::size_t size) {
  return ReadFrom(Input(), start_ + offset, buffer, size, ReadPlace::kAtOffset);
}

std::optional<std::size_t> StandardInput::ReadWithin(char* buffer, std::size_t size,
                                                     std::chrono::milliseconds limit) {
  return ReadWithinLimit(Input(), limit, [&] { return Read(buffer, size); });
}

std::optional<unsigned long long> StandardInput::Length() const { return length_; }

FileIdentity StandardInput::Identity() const { return IdentityOf(Input()); }

void StandardInput::Close() noexcept {
  // Moves the handle to the end of the measured input, so whoever shares it continues there: start
  // 10 and length 90 give 100.
  if (!length_) return;
  LARGE_INTEGER end{};
  end.QuadPart = static_cast<LONGLONG>(start_ + *length_);
  ::SetFilePointerEx(Input(), end, nullptr, FILE_BEGIN);
}

}  // namespace platform
