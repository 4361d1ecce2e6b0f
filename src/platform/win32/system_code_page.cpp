/*
 * Converts text from the system's ANSI code page to UTF-8 by way of UTF-16.
 */
#include "platform/system_code_page.h"

#include <windows.h>

#include "platform/win32/wide_text.h"

namespace platform {

std::optional<std::string> Utf8FromSystemCodePage(std::string_view bytes) {
  // MultiByteToWideChar fails for a size of 0, so empty text would otherwise come back as nullopt.
  if (bytes.empty()) return std::string();
  const int size = static_cast<int>(bytes.size());
  const int length = ::MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, nullptr, 0);
  if (length <= 0) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, wide.data(), length);
  return Utf8FromWide(wide);
}

}  // namespace platform
