// The path fields' events without a display: a message-only text field served as Edit1 and Edit2
// are, given typed characters and drops from Explorer as the system sends them.
#include "window_win32/path_field.h"

// The drop's header builds on windows.h.
// clang-format off
#include <windows.h>
#include <shlobj.h>
// clang-format on

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "form/key_filter.h"

namespace form {
namespace {

std::wstring TextOf(HWND field) {
  wchar_t text[1024] = {};
  ::GetWindowTextW(field, text, 1024);
  return text;
}

// A drop of `files` as Explorer hands it over: a DROPFILES header, then the names, each ended by
// a NUL, and one NUL more. The field frees it, as the receiver of a drop does.
HGLOBAL Drop(const std::vector<std::wstring>& files) {
  std::wstring names;
  for (const std::wstring& file : files) names += file + L'\0';
  names += L'\0';
  const std::size_t bytes = sizeof(DROPFILES) + names.size() * sizeof(wchar_t);
  HGLOBAL memory = ::GlobalAlloc(GHND, bytes);
  auto* header = static_cast<DROPFILES*>(::GlobalLock(memory));
  header->pFiles = sizeof(DROPFILES);
  header->fWide = TRUE;
  std::memcpy(header + 1, names.data(), names.size() * sizeof(wchar_t));
  ::GlobalUnlock(memory);
  return memory;
}

class PathFieldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    field_ = ::CreateWindowExW(0, L"EDIT", L"", ES_AUTOHSCROLL, 0, 0, 200, 20, HWND_MESSAGE,
                               nullptr, ::GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(field_, nullptr) << "error " << ::GetLastError();
    ServePathField(
        field_,
        [](wchar_t& key) {
          if (form::IsRefusedKey(static_cast<char32_t>(key))) key = L'\0';
        },
        [this](const std::string& path) { dropped_.push_back(path); });
  }
  void TearDown() override { ::DestroyWindow(field_); }

  HWND field_ = nullptr;
  std::vector<std::string> dropped_;
};

TEST_F(PathFieldTest, TypedCharactersPassTheFilterAsUtf16) {
  for (wchar_t key : std::wstring(L"a<b>c?d\"e%f|g*:h \u0416\u20ac")) {
    ::SendMessageW(field_, WM_CHAR, key, 0);
  }
  EXPECT_EQ(TextOf(field_), L"abcdefg*:h \u0416\u20ac");
}

TEST_F(PathFieldTest, ADropGivesTheFirstFilesPathInUtf8) {
  struct Case {
    const char* name;
    std::vector<std::wstring> files;
    std::vector<std::string> dropped;
  };
  const Case cases[] = {
      {"a name outside every code page",
       {L"C:\\\u0441\u043f\u0438\u0441\u043e\u043a-\u20ac-\u65e5\u672c.txt"},
       {"C:\\список-€-日本.txt"}},
      {"several files", {L"C:\\a.txt", L"C:\\b.txt"}, {"C:\\a.txt"}},
      {"nothing", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dropped_.clear();
    ::SendMessageW(field_, WM_DROPFILES, reinterpret_cast<WPARAM>(Drop(c.files)), 0);
    EXPECT_EQ(dropped_, c.dropped);
  }
}

}  // namespace
}  // namespace form
