// Byte 26 (Ctrl-Z) marks the end of a text file: at a line's start it ends the input, inside a line
// it ends that line's text.
#pragma once

namespace extraction {

inline constexpr char kEndOfFileMark = '\x1a';

}  // namespace extraction
