#include "common/text_number.h"

#include <gtest/gtest.h>

namespace {

struct NumberCase {
  const char* text;
  bool is_number;
  std::int32_t value;
};

TEST(TextToNumberTest, AcceptsAndRefusesAsTheSyntaxSays) {
  const NumberCase cases[] = {
      {"7", true, 7},
      {"+7", true, 7},
      {"-7", true, -7},
      {"   42", true, 42},
      {"007", true, 7},
      {"2147483647", true, 2147483647},
      {"-2147483647", true, -2147483647},
      {"$1F", true, 31},
      {"$1f", true, 31},
      {"$0000001F", true, 31},
      {"$FFFFFFFF", true, -1},
      {"$80000000", true, INT32_MIN},
      {"-$1", true, -1},
      {"-$80000000", true, INT32_MIN},
      {"$000000000001", true, 1},  // leading zeros do not count
      {"", false, 0},
      {"   ", false, 0},
      {"+", false, 0},
      {"-", false, 0},
      {"$", false, 0},
      {"+$", false, 0},
      {"7 ", false, 0},  // not even a trailing blank
      {"12a", false, 0},
      {"2147483648", false, 0},
      {"-2147483648", false, 0},  // the magnitude is too large
      {"$100000000", false, 0},
      {"$G", false, 0},
      {"+-1", false, 0},
      {" - 1", false, 0},
      {"1.5", false, 0},
      {"99999999999999999999999", false, 0},
  };
  for (const NumberCase& c : cases) {
    std::optional<std::int32_t> result = TextToNumber(c.text);
    EXPECT_EQ(result.has_value(), c.is_number) << '"' << c.text << '"';
    if (result && c.is_number) {
      EXPECT_EQ(*result, c.value) << c.text;
    }
  }
}

}  // namespace
