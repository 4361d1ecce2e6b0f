// The system's own single-byte code page, the one its A calls speak: Windows has one per system,
// POSIX none (there, texts read as Windows-1252 instead).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// `bytes` in the system's code page as UTF-8, converted as the system converts them; nothing
// where the system has no such code page.
std::optional<std::string> Utf8FromSystemCodePage(std::string_view bytes);

}  // namespace platform
