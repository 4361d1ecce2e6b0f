/*
 * Converts text between UTF-8, UTF-16 and the system's code page, and builds on that to prepare
 * paths for the W calls. Each conversion or full path takes two calls, one to measure and one to
 * fill. Where a full path cannot be had, the path goes back as it came.
 */
#include "platform/win32/wide_text.h"

#include <windows.h>

namespace platform {

namespace {

// The longest path the plain form takes, its terminating zero left out; the limit is on the
// folder part too, which is 12 characters shorter, so that is where the long form starts.
constexpr std::size_t kPlainPathLimit = MAX_PATH - 12;

std::string NarrowFromWide(UINT codePage, std::wstring_view text) {
  // The conversion call treats a length of 0 as an error, so empty text never reaches it.
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int narrow =
      ::WideCharToMultiByte(codePage, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string result(static_cast<std::size_t>(narrow), '\0');
  ::WideCharToMultiByte(codePage, 0, text.data(), size, result.data(), narrow, nullptr, nullptr);
  return result;
}

}  // namespace

std::wstring WideFromUtf8(std::string_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int wide = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  std::wstring result(static_cast<std::size_t>(wide), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, result.data(), wide);
  return result;
}

std::string Utf8FromWide(std::wstring_view text) { return NarrowFromWide(CP_UTF8, text); }

std::string CodePageFromWide(std::wstring_view text) { return NarrowFromWide(CP_ACP, text); }

std::wstring WidePath(std::string_view path) {
  std::wstring wide = WideFromUtf8(path);
  // From 248 characters on (260 - 12) a path gets the long form, unless it already has the prefix.
  if (wide.size() < kPlainPathLimit || wide.starts_with(L"\\\\?\\")) return wide;
  const DWORD needed = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return wide;
  std::wstring full(needed, L'\0');
  const DWORD written = ::GetFullPathNameW(wide.c_str(), needed, full.data(), nullptr);
  // On success the count leaves out the terminating zero that needed includes, so it is smaller; a
  // count as large as needed means the buffer no longer sufficed.
  if (written == 0 || written >= needed) return wide;
  full.resize(written);
  // A share's two leading backslashes give way to the prefix: \\server\share\a becomes
  // \\?\UNC\server\share\a, while C:\a becomes \\?\C:\a.
  if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

std::string WholePath(std::string_view path) {
  const std::wstring wide = WideFromUtf8(path);
  const DWORD size = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (size == 0) return std::string(path);
  std::wstring whole(size, L'\0');
  const DWORD length = ::GetFullPathNameW(wide.c_str(), size, whole.data(), nullptr);
  if (length == 0 || length >= size) return std::string(path);
  whole.resize(length);
  return Utf8FromWide(whole);
}

}  // namespace platform
