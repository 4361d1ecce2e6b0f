#include "platform/program_directory.h"

#include <windows.h>

#include <string>

#include "platform/win32/wide_text.h"

namespace platform {

std::string ProgramDirectory() {
  // The wide name, given on as UTF-8 as every other path of the program is: the code page's
  // name of a folder outside it would lead nowhere.
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    // A cut-short name would lead to another folder; grow until the whole name fits.
    path.resize(path.size() * 2);
  }
  const std::size_t separator = path.find_last_of(L"\\/");
  return separator == std::wstring::npos
             ? std::string()
             : Utf8FromWide(std::wstring_view(path).substr(0, separator + 1));
}

}  // namespace platform
