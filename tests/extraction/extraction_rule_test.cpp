/*
 * Checks the two steps of the extraction apart from each other: a template is split into a prefix
 * and a suffix, and a line is cut down to what lies between them. Both steps run over tables of
 * rows, each naming its input and the exact bytes expected. The trimming rows build their parts by
 * hand, so a fault in the splitting cannot hide or cause a failure there. A last test checks that
 * the cut refers to the line's own bytes.
 */
#include "extraction/extraction_rule.h"

#include <gtest/gtest.h>

#include <string>

namespace extraction {
namespace {

using namespace std::string_literals;

// Three characters, since the backslash is escaped: slash, star, backslash.
constexpr const char* kDelimiter = "/*\\";
constexpr const char* kMarker = "%n";

// Rows are filled by position, and one that stops after the suffix gets the usual delimiter and
// marker. A row that changes only the marker must therefore still spell out kDelimiter before it.
struct ParseCase {
  const char* name;
  std::string templ;
  bool numbering;
  std::string prefix;
  std::string suffix;
  std::string delimiter = kDelimiter;
  std::string marker = kMarker;
};

TEST(ParseTemplate, SplitsAtDelimitersAndMarkers) {
  const ParseCase cases[] = {
      {"the field's start value", "/*\\", false, "", ""},
      {"prefix and suffix", "C:\\data\\/*\\.txt", false, "C:\\data\\", ".txt"},
      {"bracketed", "map(/*\\)", false, "map(", ")"},
      {"suffix only", "/*\\.txt", false, "", ".txt"},
      {"prefix only", "key=/*\\", false, "key=", ""},
      {"text after a second delimiter is ignored", "a/*\\b/*\\c", false, "a", "b"},
      {"two delimiters only", "/*\\/*\\", false, "", ""},
      {"empty template", "", false, "", ""},
      {"empty template with numbering", "", true, "", ""},
      {"leading marker stripped", "%n. /*\\;", true, ". ", ";"},
      {"markers stripped in turn", "%na%nb/*\\c", true, "b", "c"},
      {"stripping takes the text before the marker", "a%n/*\\b", true, "", "b"},
      {"marker before the second delimiter ends the suffix", "x/*\\y%nz/*\\", true, "x", "y"},
      {"second delimiter before a marker ends the suffix", "x/*\\y/*\\z%n", true, "x", "y"},
      {"marker opening the suffix part", "x/*\\%nabc", true, "x", ""},
      {"marker alone ends the suffix", "x/*\\ab%nc", true, "x", "ab"},
      {"marker is plain text without numbering", "x/*\\y%n", false, "x", "y%n"},
      {"marker after the first delimiter is not stripped", "x/*\\y", true, "x", "y"},
      {"no delimiter: the whole template is the suffix", "abc", false, "", "abc"},
      {"no delimiter with numbering: marker ends the suffix", "ab%nc", true, "", "ab"},
      {"no delimiter, marker first", "%nabc", true, "", ""},
      {"empty delimiter never splits", "a/*\\b", false, "", "a/*\\b", ""},
      {"empty marker is never found", "%na/*\\b", true, "%na", "b", kDelimiter, ""},
      {"one-character delimiter", "a|b|c", false, "a", "b", "|"},
      {"self-overlapping delimiter splits at its first occurrence", "xaaay", false, "x", "ay",
       "aa"},
      {"delimiter equal to the marker", "a%nb%nc", true, "a", "b", "%n"},
      {"bytes are not characters", "\xff\x00/*\\\x80"s, false, "\xff\x00"s, "\x80"},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.name);
    TemplateParts parts = ParseTemplate(c.templ, c.delimiter, c.marker, c.numbering);
    EXPECT_EQ(parts.prefix, c.prefix);
    EXPECT_EQ(parts.suffix, c.suffix);
  }
}

struct TrimCase {
  const char* name;
  std::string prefix;
  std::string suffix;
  std::string line;
  std::string expected;
};

TEST(TrimLine, KeepsWhatLiesBetweenPrefixAndSuffix) {
  // The suffix is searched for only behind the first prefix: in "xabcyby" the prefix "abc" leaves
  // "yby", and the first "b" there ends the cut at "y". A line without the prefix keeps its front
  // but still loses the suffix. The last row's line is written as two literals because a "c"
  // directly after \xff would be read as another hex digit.
  const TrimCase cases[] = {
      {"both empty: unchanged", "", "", "any line", "any line"},
      {"file name", "C:\\data\\", ".txt", "C:\\data\\notes.txt", "notes"},
      {"inside a line", "map(", ")", "load map(castle) now", "castle"},
      {"first suffix ends the line", "", ".txt", "x.txt.txt", "x"},
      {"prefix only", "key=", "", "a key=value", "value"},
      {"no prefix keeps the front", "C:\\data\\", ".txt", "no prefix here.txt", "no prefix here"},
      {"suffix looked for after the prefix", "C:\\data\\", ".txt", ".txt C:\\data\\a.txt", "a"},
      {"only the first prefix removed", "C:\\data\\", ".txt", "C:\\data\\C:\\data\\b.txt",
       "C:\\data\\b"},
      {"neither: unchanged", "C:\\data\\", ".txt", "plain", "plain"},
      {"empty line", "a", "b", "", ""},
      {"prefix equal to suffix", "|", "|", "a|b|c", "b"},
      {"prefix equal to suffix, once only", "|", "|", "a|b", "b"},
      {"suffix inside the prefix", "abc", "b", "xabcyby", "y"},
      {"suffix inside the prefix, not after it", "abc", "b", "xabcy", "y"},
      {"suffix at once after the prefix", "(", ")", "f()", ""},
      {"prefix at the end", "end", ".", "the end", ""},
      {"self-overlapping prefix", "aa", "", "aaab", "ab"},
      {"case matters", "KEY=", "", "key=v", "key=v"},
      {"NUL and high bytes are ordinary", "\x00="s, "\xff"s,
       "a\x00=b\xff"s
       "c"s,
       "b"},
  };
  for (const TrimCase& c : cases) {
    SCOPED_TRACE(c.name);
    TemplateParts parts{c.prefix, c.suffix};
    EXPECT_EQ(TrimLine(c.line, parts), c.expected);
  }
}

TEST(TrimLine, ReturnsAViewIntoTheLine) {
  std::string line = "C:\\data\\notes.txt";
  // The parts are a temporary, gone after this statement, while the view stays usable as long as
  // `line` lives unchanged.
  std::string_view cut = TrimLine(line, TemplateParts{"C:\\data\\", ".txt"});
  // The prefix is 8 bytes long, so the cut must start at the ninth byte of `line` itself; a copy
  // would have another address.
  EXPECT_EQ(cut.data(), line.data() + 8);
}

}  // namespace
}  // namespace extraction
