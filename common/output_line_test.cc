/*
 * Checks padding, and what is kept as the fixed buffer fills, against literal strings and a model
 * built from std::to_string. Number starts each value on a fresh line, while the other tests chain
 * appends on one line, so each expected result there depends on the length the earlier calls left.
 */
#include "common/output_line.h"

#include <gtest/gtest.h>

#include <string>

namespace common {

namespace {

std::string Number(std::int64_t value, int width) {
  OutputLine line;
  PutNumber(line, value, width);
  return std::string(line.view());
}

TEST(OutputLineTest, NumbersAreRightAlignedAndNeverCut) {
  EXPECT_EQ(Number(-20, 8), "     -20");
  EXPECT_EQ(Number(200, 16), std::string(13, ' ') + "200");
  EXPECT_EQ(Number(-2147483646, 8), "-2147483646");
  EXPECT_EQ(Number(INT64_MIN, 0), "-9223372036854775808");
  EXPECT_EQ(Number(0, 0), "0");
  EXPECT_EQ(Number(1, 3), "  1");
  EXPECT_EQ(Number(-3, 3), " -3");
  EXPECT_EQ(Number(1234, 3), "1234");
  EXPECT_EQ(Number(INT64_MAX, 0), "9223372036854775807");
  // Either side of every change in the number of digits, with a width
  // just too small, just right and wider than the number.
  std::uint64_t power = 1;
  for (int digits = 1; digits <= 18; ++digits, power *= 10) {
    for (std::int64_t value : {static_cast<std::int64_t>(power) - 1,
                               static_cast<std::int64_t>(power),
                               -static_cast<std::int64_t>(power)}) {
      std::string text = std::to_string(value);
      int size = static_cast<int>(text.size());
      // Padding of 0 or 7 goes through PutNumber's 16-byte copy of blanks, padding of 20 through
      // its memset. For a one-digit value, size - 1 is 0, which asks for no padding.
      for (int width : {size - 1, size, size + 7, size + 20}) {
        std::string expected =
            std::string(
                static_cast<std::size_t>(width > size ? width - size : 0),
                ' ') +
            text;
        EXPECT_EQ(Number(value, width), expected) << value << " " << width;
      }
    }
  }
}

TEST(OutputLineTest, TextsAndCharactersTakeAWidthToo) {
  OutputLine line;
  PutText(line, "ab", 4);
  PutChar(line, 'c', 2);
  PutText(line, "long", 2);
  PutText(line, "", 0);
  PutLineEnd(line);
  EXPECT_EQ(line.view(), "  ab clong\r\n");
}

TEST(OutputLineTest, NothingIsWrittenPastTheCapacity) {
  OutputLine line;
  PutRepeated(line, 'x', kOutputLineCapacity + 10);
  PutText(line, "more");
  PutNumber(line, -42, 6);
  PutChar(line, 'c', 3);
  PutLineEnd(line);
  EXPECT_EQ(line.length, kOutputLineCapacity);
  // Near the end, a number or a line end keeps what fits of its start.
  ClearOutput(line);
  PutRepeated(line, 'x', kOutputLineCapacity - 4);
  // Seven characters in width 8 need one blank, so 1020 + 8 exceeds 1024 and PutNumberCut takes
  // over: the blank and "-12" fill the last four bytes.
  PutNumber(line, -123456, 8);
  EXPECT_EQ(line.view().substr(kOutputLineCapacity - 4), " -12");
  line.length = kOutputLineCapacity - 1;
  PutLineEnd(line);
  EXPECT_EQ(line.view().substr(kOutputLineCapacity - 1), "\r");
}

}  // namespace

}  // namespace common
