// One input of a cut, opened as a search opens its input file: its length counted once, at
// opening, before anything is written, so that an append to the input itself reads only what was
// there and an input that then shrinks is a failure. A file the system makes up as it is read, a
// pipe or a terminal counts no length and is read to its end instead. When the result overwrites
// this very file in place, its bytes are read from the copy the result keeps of them.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "extraction/cut_lines.h"
#include "platform/file_system.h"
#include "platform/input_file.h"
#include "platform/result_file.h"
#include "platform/standard_input.h"

namespace extraction {

class InputSource {
 public:
  // The file `path` names; failures of opening it are IoErrors.
  explicit InputSource(const std::string& path);
  // The standard input of the process, from where it stands.
  explicit InputSource(platform::StandardInput::Tag);
  ~InputSource();
  InputSource(const InputSource&) = delete;
  InputSource& operator=(const InputSource&) = delete;

  // Compared with the identity of the result's path before the result is opened, which may
  // replace the file that path names.
  platform::FileIdentity Identity() const;

  // How the cutter reads this input. `sameFileResult`: the result, when its path names this
  // input; null otherwise. Valid while this object and the result live.
  CutInput Reading(const platform::ResultFile* sameFileResult);

  // Once the cut lines are committed; never reported.
  void Close() noexcept;

 private:
  std::unique_ptr<platform::InputFile> file_;
  std::unique_ptr<platform::StandardInput> standard_;
  std::optional<unsigned long long> length_;
  bool canReadTwice_ = false;
  unsigned long long formerPosition_ = 0;  // reading the kept copy of an overwritten input
};

}  // namespace extraction
