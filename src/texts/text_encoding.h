// The character encoding of "language.ini". A file that is valid UTF-8 is read as UTF-8; any other
// is in the single-byte code page its writer's Windows used, which the file's `lang` tells:
// Windows-1251 (Cyrillic) when it is "rus", Windows-1252 (Western) otherwise. The texts come out
// as UTF-8 whatever the file's encoding was.
#pragma once

#include <string>
#include <string_view>

namespace texts {

enum class TextEncoding { kUtf8, kWindows1251, kWindows1252 };

bool IsValidUtf8(std::string_view bytes);

// The encoding of a whole file holding `fileBytes`, whose `lang` key reads `lang`.
TextEncoding LanguageFileEncoding(std::string_view fileBytes, std::string_view lang);

// `bytes` in `encoding`, as UTF-8. Bytes that a code page leaves undefined stand for the control
// character of the same number, as Windows converts them.
std::string ToUtf8(std::string_view bytes, TextEncoding encoding);

}  // namespace texts
