/*
 * Checks the gathering output without a real standard output, by comparing the bytes left in
 * memory. Most tests take an Output from KeptOutput, send text, numbers or warnings through it and
 * read its text back; the test of number lengths calls PutNumber on a plain buffer instead, so
 * both the one-digit path and PutLongNumber are measured against std::to_string.
 */
#include "dbfind/output.h"

#include <gtest/gtest.h>
#include <climits>

#include "tests/support/dbfind_support.h"

namespace dbfind {

namespace {

TEST(OutputTest, NumbersAreWrittenInDecimal) {
  const std::pair<std::int64_t, const char*> cases[] = {
      {0, "0"},
      {7, "7"},
      {-1, "-1"},
      {1234567890, "1234567890"},
      {-2147483648LL, "-2147483648"},
      {INT64_MAX, "9223372036854775807"},
      {INT64_MIN, "-9223372036854775808"},
  };
  for (const auto& [value, text] : cases) {
    Output out = test_support::KeptOutput();
    Emit(out, "n=");
    EmitNumber(out, value);
    EXPECT_EQ(out.text, std::string("n=") + text);
  }
}

// Every count of digits, on both sides of 32 bits: a power of ten and the
// number before it, and their negatives.
TEST(OutputTest, NumbersOfEveryLengthAreWrittenInDecimal) {
  // The last pass has power at 10^18, so power * 9 is 9 * 10^18 and still fits a signed 64-bit
  // value, as does its negative. The first pass gives 1, 0, 2 and 4, which stay on the one-digit
  // path of PutNumber.
  std::uint64_t power = 1;
  for (int digits = 1; digits <= 19; ++digits, power *= 10) {
    for (std::uint64_t u : {power, power - 1, power + 1, power * 9 / 2}) {
      for (std::int64_t value :
           {static_cast<std::int64_t>(u), -static_cast<std::int64_t>(u)}) {
        char text[kNumberRoom + 8];
        char* end = PutNumber(text, value);
        EXPECT_EQ(std::string(text, end), std::to_string(value));
      }
    }
  }
  for (std::int64_t value :
       {INT64_C(4294967295), INT64_C(4294967296), INT64_C(-4294967296),
        INT64_C(1000000000000000000), INT64_C(1000000000999999999)}) {
    char text[kNumberRoom + 8];
    EXPECT_EQ(std::string(text, PutNumber(text, value)), std::to_string(value));
  }
}

TEST(OutputTest, QuotedBytesAreEscaped) {
  Output out = test_support::KeptOutput();
  // The length 8 counts the bytes after C++ has resolved the escapes: a, quote, b, backslash, c,
  // line feed, 0x7F and 0xE9.
  EmitQuoted(out, std::string("a\"b\\c\n\x7F\xE9", 8));
  EXPECT_EQ(out.text, "\"a\\\"b\\\\c\\x0A\\x7F\\xE9\"");
}

TEST(OutputTest, WarningsAreCountedAndTheRunGoesOn) {
  Output out = test_support::KeptOutput();
  Emit(out, "before\n");
  Warn(out, "F.IDX", "one");
  Warn(out, "F.DBS", "two");
  EXPECT_EQ(out.warnings, 2u);
  EXPECT_EQ(out.kept_warnings, "dbfind: F.IDX: one\ndbfind: F.DBS: two\n");
  EXPECT_EQ(out.text, "before\n");  // kept: there is nowhere to write it
}

}  // namespace

}  // namespace dbfind
