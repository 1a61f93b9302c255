/*
 * Checks the naming of PNG pages, the report of a font that cannot be loaded, and which printable
 * bytes have no glyph in the table that OpenRenderer fills; no page is drawn.
 */
#include "ljpreview/cairo_renderer.h"

#include <gtest/gtest.h>

#include "tests/support/caught_failure.h"

namespace ljpreview {

namespace {

TEST(CairoRendererTest, PngNamesNumberThePagesWithFourDigitsAtLeast) {
  EXPECT_EQ(PngPath("out", 1), "out/page-0001.png");
  EXPECT_EQ(PngPath("out", 1000), "out/page-1000.png");
  EXPECT_EQ(PngPath("out", 12345), "out/page-12345.png");
}

TEST(CairoRendererTest, MissingFontFileIsReported) {
  static SymbolSetTables symbol_sets;
  std::string_view missing;
  ASSERT_TRUE(LoadSymbolSets(symbol_sets, missing));
  static Renderer renderer;
  RenderOptions options;
  options.font_file = "/nonexistent/font.ttf";
  common::Failure failure = test_support::FailureOf(
      [&] { OpenRenderer(renderer, options, kLetterPaper, symbol_sets); });
  EXPECT_EQ(failure.number, kExitTrouble);
  EXPECT_TRUE(test_support::MessageMatches(
      failure, "ljpreview",
      "ljpreview: /nonexistent/font.ttf: the font cannot be loaded \\(it comes "
      "with the package fonts-dejavu-core\\)"));
}

TEST(CairoRendererTest, BoxesOnlyForTheModifierGraveAndBytesWithoutCharacter) {
  static SymbolSetTables symbol_sets;
  std::string_view missing;
  ASSERT_TRUE(LoadSymbolSets(symbol_sets, missing));
  static Renderer renderer;
  PartialFiles partial;
  RenderOptions options;
  options.font_file = LJPREVIEW_FONT_FILE;
  OpenRenderer(renderer, options, kLetterPaper, symbol_sets);
  // The advance is 1233 of 2048 font units, about 0.602 em, not the 0.6 a Renderer starts with, so
  // the value was read from the face.
  EXPECT_NEAR(renderer.advance_per_em, 1233.0 / 2048, 1e-9);
  struct Case {
    const char* id;
    std::vector<int> boxes;
  } cases[] = {
      // Roman-8's 169 is U+02CB, which DejaVu Sans Mono lacks; 255 has no
      // character, nor have Windows Latin 1's five.
      {"8U", {169, 255}}, {"10U", {}},
      {"12U", {}},        {"17U", {}},
      {"0N", {}},         {"2N", {}},
      {"9N", {}},         {"19U", {129, 141, 143, 144, 157}},
  };
  for (const Case& k : cases) {
    SymbolSet set = kRoman8;
    ASSERT_TRUE(FindSymbolSet(k.id, set));
    std::vector<int> boxes;
    for (int byte = 32; byte < 256; ++byte) {
      // Byte 127 and, in sets that do not print them, 128 to 159 are left out: a glyph of 0 there
      // would not mean a box on a page.
      bool printable =
          byte < 127 || byte >= 160 || (byte >= 128 && Prints128To159(set));
      if (printable && renderer.glyph[set][byte] == 0) boxes.push_back(byte);
    }
    EXPECT_EQ(boxes, k.boxes) << k.id;
  }
  // No page was rendered, so both surfaces are null and this only releases the font; no file is
  // committed or removed.
  CloseRenderer(renderer, partial);
}

}  // namespace

}  // namespace ljpreview
