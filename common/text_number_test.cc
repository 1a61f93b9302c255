#include "common/text_number.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "tests/support/scanner_model.h"

namespace common {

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

// TextToNumber and the plain parse agree on `text`.
void ExpectNumberAsModel(const std::string& text) {
  std::optional<std::int32_t> got = TextToNumber(text);
  std::optional<std::int32_t> want = test_support::ModelNumber(text);
  ASSERT_EQ(got.has_value(), want.has_value()) << '"' << text << '"';
  if (got) {
    ASSERT_EQ(*got, *want) << '"' << text << '"';
  }
}

TEST(TextToNumberTest, GeneratedTextsMatchThePlainParse) {
  // Runs of digits of every length from 1 to 12 (the short decimal path
  // takes up to 9, the limit lies at 10), each at the edges of the digit
  // values, alone and with a sign, blanks, "$" or a trailing character.
  for (std::size_t n = 1; n <= 12; ++n) {
    for (char fill : {'0', '1', '2', '9'}) {
      for (const char* tail : {"", "7", "8", "/", ":", " "}) {
        std::string digits = std::string(n, fill) + tail;
        for (const char* head : {"", "-", "+", " ", "$", "-$", "/", ":"}) {
          ExpectNumberAsModel(head + digits);
        }
      }
    }
  }
  for (const char* text : {"2147483647", "2147483648", "214748364", "999999999",
                           "1000000000", "0000000002147483647"}) {
    ExpectNumberAsModel(text);
  }
  // Random texts over the characters the syntax looks at.
  std::mt19937 random(14);
  constexpr std::string_view kAlphabet = " +-$0123456789afAFgG/:";
  for (int i = 0; i < 20000; ++i) {
    std::string text(random() % 14, ' ');
    for (char& c : text) c = kAlphabet[random() % kAlphabet.size()];
    ExpectNumberAsModel(text);
  }
}

}  // namespace

}  // namespace common
