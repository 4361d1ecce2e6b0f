/*
 * Checks, by tables of bytes, the three steps from a language file to UTF-8: whether the bytes are
 * valid UTF-8, which encoding that and the lang value lead to, and the conversion itself. The
 * tests need no files and share no state.
 */
#include "texts/text_encoding.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using texts::TextEncoding;

TEST(TextEncodingTest, ValidUtf8) {
  struct Case {
    const char* name;
    std::string bytes;
    bool valid;
  };
  // The refused rows cover what a check of lead and continuation bytes alone would let through: c0
  // af would decode to 2f, the slash, in one byte too many, ed a0 80 to U+D800, and f4 90 80 80 to
  // U+110000.
  const Case cases[] = {
      {"ASCII", "Search", true},
      {"Cyrillic", "\xd0\x9f\xd0\xbe\xd0\xb8\xd1\x81\xd0\xba", true},
      {"three and four bytes", "\xe2\x82\xac \xf0\x9f\x98\x80", true},
      {"Windows-1251 Cyrillic", "\xcf\xee\xe8\xf1\xea", false},
      {"a lead byte at the end", "ab\xd0", false},
      {"a continuation byte alone", "\x80", false},
      {"overlong slash", "\xc0\xaf", false},
      {"overlong three bytes", "\xe0\x80\xaf", false},
      {"a UTF-16 surrogate", "\xed\xa0\x80", false},
      {"past U+10FFFF", "\xf4\x90\x80\x80", false},
      {"empty", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(texts::IsValidUtf8(c.bytes), c.valid);
  }
}

// Valid UTF-8 wins whatever lang says. Only for other bytes does lang count, and it is compared
// with case: "rus" gives Windows-1251, "RUS" the system's code page.
TEST(TextEncodingTest, FileEncodingFollowsValidityThenLang) {
  struct Case {
    const char* name;
    std::string file;
    const char* lang;
    TextEncoding expected;
  };
  const Case cases[] = {
      {"UTF-8 with rus", "Vobtok=\xd0\x9f\xd0\xbe\xd0\xb8\xd1\x81\xd0\xba", "rus",
       TextEncoding::kUtf8},
      {"UTF-8 with eng", "Vobtok=\xd0\x9f\xd0\xbe\xd0\xb8\xd1\x81\xd0\xba", "eng",
       TextEncoding::kUtf8},
      {"not UTF-8 with rus", "Vobtok=\xcf\xee\xe8\xf1\xea", "rus", TextEncoding::kWindows1251},
      {"not UTF-8 with eng", "Vobtok=Suche \xfc", "eng", TextEncoding::kSystemAnsi},
      {"not UTF-8, rus in capitals", "Vobtok=\xcf\xee\xe8\xf1\xea", "RUS",
       TextEncoding::kSystemAnsi},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(texts::LanguageFileEncoding(c.file, c.lang), c.expected);
  }
}

TEST(TextEncodingTest, ToUtf8) {
  struct Case {
    const char* name;
    std::string bytes;
    TextEncoding encoding;
    std::string expected;
  };
  // A byte that its code page leaves undefined becomes the code point of the same number rather
  // than being lost: 0x98 turns into U+0098, which is c2 98 in UTF-8.
  const Case cases[] = {
      {"1251 Russian", "\xcf\xee\xe8\xf1\xea \xe7\xe0\xe2\xe5\xf0\xf8\xb8\xed",
       TextEncoding::kWindows1251, "Поиск завершён"},
      {"1251 Ukrainian and signs", "\xaf\xb3\xba\xa5 \xb9 \x85 \x88", TextEncoding::kWindows1251,
       "ЇієҐ № … €"},
      {"1251 undefined 0x98", "\x98", TextEncoding::kWindows1251, "\xc2\x98"},
      {"1252 Western", "Gr\xfc\xdf \x80 \x9c\xe9", TextEncoding::kWindows1252, "Grüß € œé"},
      {"1252 undefined 0x81", "\x81", TextEncoding::kWindows1252, "\xc2\x81"},
      {"the system's code page read as 1252", "Gr\xfc\xdf", TextEncoding::kSystemAnsi, "Grüß"},
      {"ASCII unchanged", "Found: ", TextEncoding::kWindows1251, "Found: "},
      {"UTF-8 unchanged", "\xd0\x9f", TextEncoding::kUtf8, "\xd0\x9f"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(texts::ToUtf8(c.bytes, c.encoding), c.expected);
  }
}

}  // namespace
