/*
 * Checks FindSubstring against a table of edge cases with fixed positions, then against
 * std::string_view::find on 20000 generated pairs. An empty needle appears only in the table,
 * since FindSubstring is expected to find nothing there while find returns 0.
 */
#include "extraction/substring_search.h"

#include <gtest/gtest.h>

#include <string>

#include "support/repeatable_random.h"

namespace extraction {
namespace {

constexpr std::size_t kNone = std::string_view::npos;

struct Case {
  const char* name;
  std::string text;
  std::string needle;
  std::size_t found;
};

TEST(FindSubstring, FindsTheFirstOccurrence) {
  const std::string as(100000, 'a');
  // In "long needle nearly everywhere" the needle is 99999 'a's and a 'b': at 0 it fails on its
  // last byte, at 1 it fits. In the last case the 'b' stands at 100001, so "aaab" starts at 99998.
  const Case cases[] = {
      {"empty needle", "abc", "", kNone},
      {"empty text", "", "a", kNone},
      {"needle longer than the text", "ab", "abc", kNone},
      {"one byte", "xyz", "z", 2},
      {"at the start", "abcabc", "abc", 0},
      {"first of overlapping occurrences", "aaaa", "aa", 0},
      {"at the very end", "xxxxab", "ab", 4},
      {"near misses first", "abababac", "ababac", 2},
      {"periodic needle", "abaabaabaababaab", "abaababa", 6},
      {"high bytes compare as bytes", "\x7f\x80\xff", "\x80\xff", 1},
      {"long needle nearly everywhere", as + "b", as.substr(1) + "b", 1},
      {"long needle never", as, as.substr(1) + "b", kNone},
      {"long text, short repetitive needle", as + "ab", "aaab", as.size() - 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FindSubstring(c.text, c.needle), c.found);
  }
}

TEST(FindSubstring, AgreesWithAPlainSearchOnGeneratedStrings) {
  support::RepeatableRandom next(99);
  for (int round = 0; round < 20000; ++round) {
    // Mostly 'a', so that candidates abound and the quick search hands over to the linear one.
    const unsigned letters = 1 + next() % 3;
    auto letter = [&] { return static_cast<char>(next() % 6 == 0 ? 'a' + next() % letters : 'a'); };
    std::string text(next() % 3000, 'a');
    for (char& c : text) c = letter();
    // The needle has 1 to 40 bytes, never none, while the text may be empty or shorter than it.
    std::string needle(1 + next() % 40, 'a');
    for (char& c : needle) c = letter();
    SCOPED_TRACE("text '" + text + "', needle '" + needle + "'");
    ASSERT_EQ(FindSubstring(text, needle), std::string_view(text).find(needle));
  }
}

}  // namespace
}  // namespace extraction
