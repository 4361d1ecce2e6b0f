// Byte 26 (Ctrl-Z) marks the end of a text file: at a line's start it ends the input, inside a line
// it ends that line's text.
#pragma once

#include <string_view>

namespace extraction {

inline constexpr char kEndOfFileMark = '\x1a';

// The bytes no line's text holds: LF ends it, CR is dropped from it, byte 26 ends the input. A
// prefix or suffix holding one of them is never found.
inline constexpr char kBytesNoLineHoldsArray[] = {'\n', '\r', kEndOfFileMark};
inline constexpr std::string_view kBytesNoLineHolds(kBytesNoLineHoldsArray,
                                                    sizeof kBytesNoLineHoldsArray);

}  // namespace extraction
