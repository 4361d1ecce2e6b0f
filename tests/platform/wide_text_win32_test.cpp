// UTF-8 text and paths on their way to the W calls, and the platform's files under names outside
// any code page and longer than MAX_PATH: written, found and read back byte for byte.
#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <string>

#include "platform/file_system.h"
#include "platform/input_file.h"
#include "platform/result_file.h"
#include "platform/win32/wide_text.h"
#include "support/temp_folder.h"

namespace platform {
namespace {

TEST(WideText, TurnsUtf8IntoUtf16AndBack) {
  struct Case {
    const char* name;
    std::string utf8;
    std::wstring utf16;
  };
  const Case cases[] = {
      {"empty", "", L""},
      {"ASCII", "result.txt", L"result.txt"},
      {"Cyrillic, euro sign and CJK",
       "\xD1\x81\xD0\xBF\xD0\xB8\xD1\x81\xD0\xBE\xD0\xBA-\xE2\x82\xAC-"
       "\xE6\x97\xA5\xE6\x9C\xAC.txt",
       L"\x0441\x043F\x0438\x0441\x043E\x043A-\x20AC-\x65E5\x672C.txt"},
      {"outside the basic plane: a surrogate pair", "\xF0\x9F\x98\x80", L"\xD83D\xDE00"},
  };
  // Both directions are checked from the same row, so each pair has to survive the round trip. The
  // last row takes four UTF-8 bytes to two UTF-16 units and back.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(WideFromUtf8(c.utf8), c.utf16);
    EXPECT_EQ(Utf8FromWide(c.utf16), c.utf8);
  }
}

TEST(WideText, MarksWhatIsNotTextAsReplaced) {
  // The literal is split because a hex escape takes in every hex digit after it, and b is one. The
  // byte FF occurs nowhere in valid UTF-8, so it alone becomes U+FFFD and its neighbours stay.
  EXPECT_EQ(WideFromUtf8("a\xFF"
                         "b"),
            L"a\xFFFD"
            L"b");
  // D800 is the first half of a surrogate pair with no second half after it. EF BF BD is U+FFFD in
  // UTF-8.
  EXPECT_EQ(Utf8FromWide(std::wstring(L"a") + wchar_t(0xD800) + L"b"),
            "a\xEF\xBF\xBD"
            "b");
}

TEST(WideText, GivesLongPathsTheFormWithoutALimit) {
  EXPECT_EQ(WidePath("C:\\data\\out.txt"), L"C:\\data\\out.txt");
  EXPECT_EQ(WidePath("relative.txt"), L"relative.txt");
  // 300 characters alone exceed MAX_PATH, which is 260, so each path built on this name needs the
  // long form.
  const std::string name(300, 'a');
  EXPECT_EQ(WidePath("C:\\data\\" + name), L"\\\\?\\C:\\data\\" + std::wstring(300, L'a'));
  EXPECT_EQ(WidePath("C:/data/./x/../" + name), L"\\\\?\\C:\\data\\" + std::wstring(300, L'a'));
  EXPECT_EQ(WidePath("\\\\server\\share\\" + name),
            L"\\\\?\\UNC\\server\\share\\" + std::wstring(300, L'a'));
}

TEST(WideText, MakesPathsWhole) {
  wchar_t current[MAX_PATH + 1] = {};
  ASSERT_NE(::GetCurrentDirectoryW(MAX_PATH + 1, current), 0u);
  std::string folder = Utf8FromWide(current);
  // The root of a drive already ends in a backslash; other folders come without one.
  if (folder.back() != '\\') folder += '\\';
  EXPECT_EQ(WholePath("relative.txt"), folder + "relative.txt");
  EXPECT_EQ(WholePath("C:\\data\\.\\x\\..\\out.txt"), "C:\\data\\out.txt");
}

// A single read of at most 4096 bytes, cut to the count returned; enough for the few short lines
// written here.
std::string ReadAll(const std::string& path) {
  InputFile input(path);
  std::string bytes(4096, '\0');
  bytes.resize(input.Read(bytes.data(), bytes.size()));
  return bytes;
}

TEST(WideText, FilesUnderNamesOutsideTheCodePageAndBeyondMaxPath) {
  // The temporary folder as UTF-8, from its wide name.
  wchar_t temporary[MAX_PATH + 1] = {};
  ASSERT_NE(::GetTempPathW(MAX_PATH + 1, temporary), 0u);
  // GetTempPathW ends its path with a backslash, so none is added. The process id keeps test
  // processes running at the same time apart.
  const std::string base =
      Utf8FromWide(temporary) + "vot-wide-" + std::to_string(::GetCurrentProcessId());
  const std::string cyrillic = "\xD1\x81\xD0\xBF\xD0\xB8\xD1\x81\xD0\xBE\xD0\xBA";
  struct Case {
    const char* name;
    std::string folder;  // made below the base folder
    std::string file;
  };
  const Case cases[] = {
      {"outside the code page", "", cyrillic + "-\xE2\x82\xAC-\xE6\x97\xA5\xE6\x9C\xAC.txt"},
      {"a 300-character path", "\\" + std::string(150, 'f') + "\\" + std::string(150, 'g'),
       "out.txt"},
      {"both", "\\" + cyrillic + std::string(200, 'h'), cyrillic + std::string(100, 'i') + ".txt"},
  };
  ASSERT_TRUE(::CreateDirectoryW(WidePath(base).c_str(), nullptr));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string folder = base;
    // CreateDirectoryW makes one level at a time, so each prefix ending before a backslash or at
    // the end is made in turn. For the 302-character folder these are the first 151 characters,
    // then all 302. An empty folder skips the loop and leaves the base.
    for (std::size_t at = 1; at <= c.folder.size(); ++at) {
      if (at == c.folder.size() || c.folder[at] == '\\') {
        folder = base + c.folder.substr(0, at);
        ::CreateDirectoryW(WidePath(folder).c_str(), nullptr);
      }
    }
    const std::string path = folder + "\\" + c.file;
    // The rewrite makes the file and the append adds to it, hence the line twice below.
    for (const ports::ResultMode mode : {ports::ResultMode::kRewrite, ports::ResultMode::kAppend}) {
      ResultFile result(path, mode);
      result.Write("line\r\n");
      result.Commit();
    }
    EXPECT_TRUE(IsExistingFile(path));
    EXPECT_TRUE(IdentityOf(path).has_value());
    EXPECT_EQ(ReadAll(path), "line\r\nline\r\n");
    // Rewritten by rename, and again in place beside a second name.
    {
      ResultFile result(path, ports::ResultMode::kRewrite);
      result.Write("again\r\n");
      result.Commit();
    }
    EXPECT_EQ(ReadAll(path), "again\r\n");
    ASSERT_TRUE(
        ::CreateHardLinkW(WidePath(path + ".second").c_str(), WidePath(path).c_str(), nullptr));
    {
      ResultFile result(path, ports::ResultMode::kRewrite);
      EXPECT_TRUE(result.OverwritesInPlace());
      result.Write("in place\r\n");
      result.Commit();
    }
    EXPECT_EQ(ReadAll(path), "in place\r\n");
    EXPECT_EQ(ReadAll(path + ".second"), "in place\r\n");
    ::DeleteFileW(WidePath(path + ".second").c_str());
    ::DeleteFileW(WidePath(path).c_str());
  }
  // Nothing else was left in any folder: each is empty again, and so removable.
  for (const std::string& folder :
       {base + cases[1].folder, base + cases[1].folder.substr(0, 151), base + cases[2].folder}) {
    EXPECT_TRUE(::RemoveDirectoryW(WidePath(folder).c_str())) << "not empty: " << folder;
  }
  EXPECT_TRUE(::RemoveDirectoryW(WidePath(base).c_str()));
}

}  // namespace
}  // namespace platform
