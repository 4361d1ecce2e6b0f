#include "texts/interface_texts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace {

using texts::InterfaceTexts;

InterfaceTexts Defaults() {
  return {"eng",
          "Name for searching strings:",
          "Save in:",
          "String for read:",
          "Search",
          "Number lines as:",
          "Rewrite result file",
          "Show result file",
          "Found: ",
          "Save in: ",
          "Search is finished",
          "0 string found",
          ""};
}

// Every text in key order, so that a failure names the values that differ.
std::vector<std::string> Values(const InterfaceTexts& t) {
  return {t.lang,   t.Volb1,  t.Volb2,  t.Volb3,  t.Vobtok, t.VoChb1, t.VoChb2,
          t.VoChb3, t.Vores1, t.Vores2, t.Vores3, t.Vores4, t.Vores5};
}

class ReadInterfaceTextsTest : public testing::Test {
 protected:
  // The separator is part of directory_, as LanguageIniPath is given the folder as a prefix.
  void SetUp() override { directory_ = support::MakeTempFolder("texts").string() + "/"; }
  void TearDown() override { std::filesystem::remove_all(directory_); }

  std::string directory_;
};

TEST_F(ReadInterfaceTextsTest, ReadsTheLanguageSectionAsBytesWithTheFilesEncoding) {
  using texts::TextEncoding;
  InterfaceTexts found = Defaults();
  found.Vobtok = "Find";
  InterfaceTexts noFirstMessage = Defaults();
  noFirstMessage.Vores1 = "";
  InterfaceTexts cyrillic = Defaults();
  cyrillic.lang = "rus";
  cyrillic.Vobtok = "\xcf\xee\xe8\xf1\xea";
  cyrillic.Vores1 = "\xcd\xe0\xe9\xe4\xe5\xed\xee: ";
  InterfaceTexts cyrillicWithoutRus = cyrillic;
  cyrillicWithoutRus.lang = "eng";
  InterfaceTexts utf8 = Defaults();
  utf8.lang = "rus";
  utf8.Vobtok = "Поиск";
  utf8.Vores1 = "Найдено: ";

  struct Case {
    const char* name;
    const char* file;  // nullptr: no "language.ini" at all
    InterfaceTexts expected;
    TextEncoding encoding;
  };
  const Case cases[] = {
      {"no file", nullptr, Defaults(), TextEncoding::kUtf8},
      {"one caption", "[language]\r\nVobtok=Find\r\n", found, TextEncoding::kUtf8},
      {"keys in another section", "[lang]\nlang=rus\nVobtok=Find\nVores1=Got: \n", Defaults(),
       TextEncoding::kUtf8},
      {"empty message", "[language]\nVores1=\n", noFirstMessage, TextEncoding::kUtf8},
      {"Windows-1251 with rus",
       "[language]\nlang=rus\nVobtok=\xcf\xee\xe8\xf1\xea\nVores1=\"\xcd\xe0\xe9\xe4\xe5\xed\xee: "
       "\"\n",
       cyrillic, TextEncoding::kWindows1251},
      {"the same bytes without rus are in the system's code page",
       "[language]\nVobtok=\xcf\xee\xe8\xf1\xea\nVores1=\"\xcd\xe0\xe9\xe4\xe5\xed\xee: \"\n",
       cyrillicWithoutRus, TextEncoding::kSystemAnsi},
      {"UTF-8 with rus", "[language]\nlang=rus\nVobtok=Поиск\nVores1=\"Найдено: \"\n", utf8,
       TextEncoding::kUtf8},
      // One byte that is not UTF-8 anywhere in the file makes every key a code page's.
      {"a stray byte outside the section", "[other]\nx=\xe9\n[language]\nlang=rus\nVobtok=Find\n",
       [] {
         InterfaceTexts t = Defaults();
         t.lang = "rus";
         t.Vobtok = "Find";
         return t;
       }(),
       TextEncoding::kWindows1251},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = texts::LanguageIniPath(directory_);
    std::filesystem::remove(path);
    if (c.file != nullptr) std::ofstream(path, std::ios::binary) << c.file;
    const texts::EncodedInterfaceTexts read = texts::ReadInterfaceTextBytes(path);
    EXPECT_EQ(Values(read.texts), Values(c.expected));
    EXPECT_EQ(read.encoding, c.encoding);
  }
}

}  // namespace
