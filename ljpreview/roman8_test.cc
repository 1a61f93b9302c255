/*
 * Checks sample entries of the Roman-8 table, including bytes that must stay empty, and the UTF-8
 * encoder at each encoded length.
 */
#include "ljpreview/roman8.h"

#include <gtest/gtest.h>

#include <string>

namespace ljpreview {

namespace {

TEST(Roman8Test, TableHoldsAsciiAndTheUpperHalfOfRoman8) {
  Roman8Table table;
  ASSERT_TRUE(LoadRoman8(table));
  struct Case {
    int byte;
    char32_t code_point;
  } cases[] = {
      {'A', U'A'},     {' ', U' '},     {'~', U'~'},
      {0xA1, U'\u00C0'},  // A grave
      {0xB3, U'\u00B0'},  // degree sign
      {0xC8, U'\u00E0'},  // a grave
      {0xDE, U'\u00DF'},  // sharp s
      {0xFE, U'\u00B1'},  // plus-minus
      {0xFF, 0},          // no character
      {0x7F, 0},   {0x80, 0},   {0x9F, 0},   {0x0A, 0},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(table.code_point[k.byte], k.code_point) << k.byte;
  }
}

TEST(Roman8Test, Utf8OfOneToFourBytes) {
  char bytes[16];
  char* end = bytes;
  // Each call starts where the last one ended; 1 + 2 + 3 + 4 bytes fill 10 of the 16.
  for (char32_t c : {U'A', U'\u00E9', U'\u25A1', U'\U0001F600'}) {
    end = PutUtf8(end, c);
  }
  // Built from two pointers, as the encoder adds no NUL.
  EXPECT_EQ(std::string(bytes, end), "A\xC3\xA9\xE2\x96\xA1\xF0\x9F\x98\x80");
}

}  // namespace

}  // namespace ljpreview
