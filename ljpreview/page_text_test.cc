#include "ljpreview/page_text.h"

#include <gtest/gtest.h>

namespace ljpreview {

namespace {

PlacedChar At(int line, int column, unsigned char byte) {
  PlacedChar c;
  c.line = line;
  c.column = column;
  c.byte = byte;
  return c;
}

TEST(PageTextTest, LinesFromTheFirstWithColumnsKeptAndTrailingBlanksDropped) {
  Roman8Table roman8;
  ASSERT_TRUE(LoadRoman8(roman8));
  struct Case {
    const char* name;
    std::vector<PlacedChar> chars;
    std::string text;
  } cases[] = {
      {"empty page", {}, ""},
      {"leading blanks and empty lines kept",
       {At(0, 3, 'a'), At(2, 0, 'b'), At(2, 5, 'c')}, "   a\n\nb    c\n"},
      {"the last character printed over another shows",
       {At(0, 1, 'b'), At(0, 1, '_'), At(0, 0, 'a')}, "a_\n"},
      {"Roman-8 in UTF-8, no character as a white square",
       {At(0, 0, 0xA1), At(0, 1, 0xFF)}, "\xC3\x80\xE2\x96\xA1\n"},
  };
  TextGrid grid;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Page page;
    page.chars = k.chars;
    std::string out = "before|";
    AppendPageText(page, roman8, grid, out);
    EXPECT_EQ(out, "before|" + k.text);
  }
}

}  // namespace

}  // namespace ljpreview
