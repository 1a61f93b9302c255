#include "ljpreview/cairo_renderer.h"

#include <gtest/gtest.h>

namespace ljpreview {

namespace {

TEST(CairoRendererTest, PngNamesNumberThePagesWithFourDigitsAtLeast) {
  EXPECT_EQ(PngPath("out", 1), "out/page-0001.png");
  EXPECT_EQ(PngPath("out", 1000), "out/page-1000.png");
  EXPECT_EQ(PngPath("out", 12345), "out/page-12345.png");
}

TEST(CairoRendererTest, MissingFontFileIsReported) {
  Roman8Table roman8;
  ASSERT_TRUE(LoadRoman8(roman8));
  EXPECT_EXIT(
      {
        static Renderer renderer;
        Failure failure;
        RenderOptions options;
        options.font_file = "/nonexistent/font.ttf";
        OpenRenderer(renderer, options, kLetterPaper, roman8, failure);
      },
      ::testing::ExitedWithCode(kExitTrouble),
      "ljpreview: /nonexistent/font.ttf: the font cannot be loaded \\(it comes "
      "with the package fonts-dejavu-core\\)");
}

TEST(CairoRendererTest, BoxesOnlyForTheModifierGraveAndTheByteWithoutCharacter) {
  Roman8Table roman8;
  ASSERT_TRUE(LoadRoman8(roman8));
  static Renderer renderer;
  Failure failure;
  RenderOptions options;
  options.font_file = LJPREVIEW_FONT_FILE;
  OpenRenderer(renderer, options, kLetterPaper, roman8, failure);
  EXPECT_NEAR(renderer.advance_per_em, 1233.0 / 2048, 1e-9);
  std::vector<int> boxes;
  for (int byte = 32; byte < 256; ++byte) {
    if ((byte < 127 || byte >= 160) && renderer.glyph[byte] == 0) {
      boxes.push_back(byte);
    }
  }
  // 169 is U+02CB, which DejaVu Sans Mono lacks; 255 has no character.
  EXPECT_EQ(boxes, (std::vector<int>{169, 255}));
  CloseRenderer(renderer, failure);
}

}  // namespace

}  // namespace ljpreview
