// Text and paths between the program's strings and the W calls of Windows. The program's strings
// are UTF-8 on Windows too; the system takes UTF-16. Paths go to the system in the form that has
// no MAX_PATH limit where they need it.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// UTF-8 to UTF-16; a byte that is not UTF-8 becomes U+FFFD.
std::wstring WideFromUtf8(std::string_view text);

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Utf8FromWide(std::wstring_view text);

// UTF-16 to the bytes of the system's code page, as its A calls give them; a character the code
// page has none for becomes its default character.
std::string CodePageFromWide(std::wstring_view text);

// A UTF-8 path as the W file calls take it. A path too long for the plain form is made absolute and
// given the "\\?\" prefix (or "\\?\UNC\" for a share), the one form the system then reads as it
// stands, so that it must already be whole: no "." or ".." and backslashes only, which the full
// path gives it. Shorter paths pass as they are, relative ones included.
std::wstring WidePath(std::string_view path);

// `path` made absolute, in UTF-8; as it stands where the system cannot make it so.
std::string WholePath(std::string_view path);

}  // namespace platform
