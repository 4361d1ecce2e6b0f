// The status line in the window's characters. A run writes a message of the interface texts
// (already UTF-8 here) followed by what it read: a line of the input or a path, bytes in whatever
// encoding the user's file has. That part shows by one rule on every system: valid UTF-8 as UTF-8,
// else in the code page that `lang` names (Windows-1251 for "rus"), else the system's.
#pragma once

#include <string>
#include <string_view>

#include "extraction/search_run.h"
#include "ports/status_line.h"
#include "texts/text_encoding.h"

namespace form {

class DecodingStatusLine final : public ports::StatusLine {
 public:
  // Writes to `shown`, which takes UTF-8; `fallback` is the code page of what is not UTF-8.
  DecodingStatusLine(ports::StatusLine& shown, const extraction::StatusMessages& messages,
                     texts::TextEncoding fallback)
      : shown_(shown), messages_(messages), fallback_(fallback) {}

  void SetText(std::string_view text) override;

 private:
  ports::StatusLine& shown_;
  const extraction::StatusMessages& messages_;
  texts::TextEncoding fallback_;
  std::string decoded_;
};

}  // namespace form
