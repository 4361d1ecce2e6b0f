// One input of a cut, opened as a search opens its input file: its length counted once, at
// opening, before anything is written, so that an append to the input itself reads only what was
// there and an input that then shrinks is a failure. A file the system makes up as it is read, a
// pipe or a terminal counts no length and is read to its end instead. When the result overwrites
// this very file in place, its bytes are read from the copy the result keeps of them.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "extraction/cut_input.h"

namespace platform {
struct FileIdentity;
class ReadableInput;
class ResultFile;
}  // namespace platform

namespace extraction {

// One input of a run: a file, or the process's standard input from where it stands.
struct JobInput {
  enum class Kind { kFile, kStandardInput };
  Kind kind = Kind::kFile;
  std::string path;  // of a file
};

class InputSource {
 public:
  // Failures of opening it are IoErrors.
  explicit InputSource(const JobInput& input);
  ~InputSource();
  InputSource(const InputSource&) = delete;
  InputSource& operator=(const InputSource&) = delete;

  // Whether this is the file of `identity`, taken of the result's path before the result is
  // opened, which may replace the file that path names.
  bool Is(const platform::FileIdentity& identity) const;

  // How the cutter reads this input. `sameFileResult`: the result, when its path names this
  // input; null otherwise. Valid while this object and the result live.
  CutInput Reading(const platform::ResultFile* sameFileResult);

  // Once the cut lines are written; never reported.
  void Close() noexcept;

 private:
  std::unique_ptr<platform::ReadableInput> input_;
  std::optional<unsigned long long> length_;
  bool canReadTwice_ = false;
  unsigned long long formerPosition_ = 0;  // reading the kept copy of an overwritten input
};

}  // namespace extraction
