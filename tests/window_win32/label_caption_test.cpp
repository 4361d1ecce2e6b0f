// A caption written in the form library's way must show in a Win32 static control as it shows in
// the original: every kind of line break one break, and "&&" left for the control to show as "&".
#include "window_win32/label_caption.h"

#include <gtest/gtest.h>

#include <string>

#include "texts/interface_texts.h"

namespace forms {
namespace {

TEST(StaticText, BreaksLinesTheWayTheControlDoes) {
  struct Case {
    const char* name;
    std::string caption;
    std::string shown;
  };
  const Case cases[] = {
      {"the credit caption, LF then CR", std::string(texts::kCreditCaption),
       "Quorran-programs\r\n&& Pelomir labs"},
      {"CR LF is one break", "a\r\nb", "a\r\nb"},
      {"LF alone", "a\nb", "a\r\nb"},
      {"CR alone", "a\rb", "a\r\nb"},
      {"two LFs are two breaks", "a\n\nb", "a\r\n\r\nb"},
      {"LF CR LF: a pair, then a break", "a\n\r\nb", "a\r\n\r\nb"},
      {"a break at the end", "a\n", "a\r\n"},
      {"no break", "a && b", "a && b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(StaticText(c.caption), c.shown);
  }
}

}  // namespace
}  // namespace forms
