/*
 * Writes language files byte for byte into a fresh temporary folder, reads them back with
 * ReadInterfaceTexts and compares whole sets of texts. The expected sets start from Defaults() and
 * change only what the file sets, so a row also checks that the other texts keep their defaults.
 * The rows share one folder and one file name, so a row clears away the file of the row before it.
 */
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

TEST_F(ReadInterfaceTextsTest, ReadsTheLanguageSection) {
  InterfaceTexts found = Defaults();
  found.Vobtok = "Find";
  InterfaceTexts noFirstMessage = Defaults();
  noFirstMessage.Vores1 = "";
  InterfaceTexts russian = Defaults();
  russian.lang = "rus";
  russian.Vobtok = "Поиск";
  russian.Vores1 = "Найдено: ";
  InterfaceTexts western = Defaults();
  // The same five bytes, cf ee e8 f1 ea, are these letters in Windows-1252 and "Поиск" in
  // Windows-1251, so lang alone separates the two rows.
  western.Vobtok = "Ïîèñê";
  western.Vores1 = "Íàéäåíî: ";

  struct Case {
    const char* name;
    const char* file;  // nullptr: no "language.ini" at all
    InterfaceTexts expected;
  };
  const Case cases[] = {
      {"no file", nullptr, Defaults()},
      {"one caption", "[language]\r\nVobtok=Find\r\n", found},
      {"keys in another section", "[lang]\nlang=rus\nVobtok=Find\nVores1=Got: \n", Defaults()},
      {"empty message", "[language]\nVores1=\n", noFirstMessage},
      {"Windows-1251 with rus",
       "[language]\nlang=rus\nVobtok=\xcf\xee\xe8\xf1\xea\nVores1=\"\xcd\xe0\xe9\xe4\xe5\xed\xee: "
       "\"\n",
       russian},
      {"the same bytes without rus read as Windows-1252",
       "[language]\nVobtok=\xcf\xee\xe8\xf1\xea\nVores1=\"\xcd\xe0\xe9\xe4\xe5\xed\xee: \"\n",
       western},
      {"UTF-8 with rus", "[language]\nlang=rus\nVobtok=Поиск\nVores1=\"Найдено: \"\n", russian},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = texts::LanguageIniPath(directory_);
    std::filesystem::remove(path);
    // Binary mode keeps \r\n and the code page bytes as written. The stream is a temporary, closed
    // at the end of this statement and so before the file is read.
    if (c.file != nullptr) std::ofstream(path, std::ios::binary) << c.file;
    EXPECT_EQ(Values(texts::ReadInterfaceTexts(path)), Values(c.expected));
  }
}

}  // namespace
