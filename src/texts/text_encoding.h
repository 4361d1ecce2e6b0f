// The character encoding of "language.ini" and of what a run reads: bytes that are valid UTF-8 are
// UTF-8; any others are in the Windows code page that `lang` names, Windows-1251 (Cyrillic) for
// "rus", and otherwise in the system's own code page. Each window turns the bytes into its own
// characters by DecodeForWindow; ToUtf8 does it the way Linux needs, where the system's code page
// is Windows-1252.
#pragma once

#include <string>
#include <string_view>

namespace texts {

// kSystemAnsi is the system's ANSI code page on Windows, and Windows-1252 where the system has
// none (Linux).
enum class TextEncoding { kUtf8, kWindows1251, kWindows1252, kSystemAnsi };

bool IsValidUtf8(std::string_view bytes);

// The code page of bytes that are not UTF-8, for a `lang` key reading `lang`.
TextEncoding FallbackEncoding(std::string_view lang);

// The encoding of a whole file holding `fileBytes`, whose `lang` key reads `lang`.
TextEncoding LanguageFileEncoding(std::string_view fileBytes, std::string_view lang);

// `bytes` in `encoding`, as UTF-8, with the system's code page read as Windows-1252. Bytes that a
// code page leaves undefined stand for the control character of the same number, as Windows
// converts them.
std::string ToUtf8(std::string_view bytes, TextEncoding encoding);

// `bytes` in `encoding` as UTF-8 the way this system's windows show them: as ToUtf8, except that
// the system's own code page is the one this system has, where it has one.
std::string DecodeForWindow(std::string_view bytes, TextEncoding encoding);

}  // namespace texts
