/*
 * Checks the text renderer on hand-built pages, comparing whole output strings. The cases cover
 * blanks, overprinting, bytes without a character and several symbol sets on one page.
 */
#include "ljpreview/page_text.h"

#include <gtest/gtest.h>

namespace ljpreview {

namespace {

// Position and baseline stay 0, since the text renderer reads just line, column, byte and symbol
// set.
PlacedChar At(int line, int column, unsigned char byte,
              const char* symbol_set = "8U") {
  PlacedChar c;
  c.line = line;
  c.column = column;
  c.byte = byte;
  EXPECT_TRUE(FindSymbolSet(symbol_set, c.symbol_set));
  return c;
}

TEST(PageTextTest, LinesFromTheFirstWithColumnsKeptAndTrailingBlanksDropped) {
  static SymbolSetTables symbol_sets;
  std::string_view missing;
  ASSERT_TRUE(LoadSymbolSets(symbol_sets, missing));
  struct Case {
    const char* name;
    std::vector<PlacedChar> chars;
    std::string text;
  } cases[] = {
      {"empty page", {}, ""},
      {"leading blanks and empty lines kept",
       {At(0, 3, 'a'), At(2, 0, 'b'), At(2, 5, 'c')},
       "   a\n\nb    c\n"},
      {"the last character printed over another shows",
       {At(0, 1, 'b'), At(0, 1, '_'), At(0, 0, 'a')},
       "a_\n"},
      {"Roman-8 in UTF-8, no character as a white square",
       {At(0, 0, 0xA1), At(0, 1, 0xFF)},
       "\xC3\x80\xE2\x96\xA1\n"},
      {"each character in its own set",
       {At(0, 0, 0x82, "10U"), At(0, 1, 0xE9, "0N"), At(0, 2, 0xC5),
        At(0, 3, 0x81, "19U")},
       "\xC3\xA9\xC3\xA9\xC3\xA9\xE2\x96\xA1\n"},
  };
  // Shared by the cases, so cells left from one page would show up in the next one's text.
  TextGrid grid;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Page page;
    page.chars = k.chars;
    // Text already in the string must survive, as the renderer appends.
    std::string out = "before|";
    AppendPageText(page, symbol_sets, grid, out);
    EXPECT_EQ(out, "before|" + k.text);
  }
}

}  // namespace

}  // namespace ljpreview
