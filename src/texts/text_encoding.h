// The character encoding of "language.ini": a file that is valid UTF-8 is UTF-8; any other is in
// the Windows code page its `lang` names, Windows-1251 (Cyrillic) for "rus" and Windows-1252
// (Western) otherwise. Texts come out as UTF-8 whatever the file's encoding.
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
