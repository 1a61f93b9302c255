/*
 * Tests the index pass from two sides: the file it leaves with the screen text around it, and the
 * text of single listing lines. The fixture tests run the whole pass on a filled key table with
 * one Enter as input. The line tests call the formatter directly and compare it with fixed lines
 * or with a plain model that writes one field after another.
 */
#include "dbcomp/index_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "tests/support/temp_files.h"
#include "tests/support/test_console.h"
#include "tests/support/test_key_table.h"

namespace dbcomp {

namespace {

class WriteIndexFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FormFileNames("T", names_);
    // The pass waits for Enter before it closes the file; this is the key it gets.
    test_support::OpenTestConsole(test_, "\r");
  }
  void TearDown() override { test_support::CloseTestConsole(test_); }

  test_support::EnteredDirectory dir_;
  test_support::TestKeyTable table_;
  // Members are built in the order declared, so `table_` has to stand before this reference into
  // it.
  KeyTable& keys_ = table_.keys;
  FileNames names_;
  test_support::TestConsole test_;
};

TEST_F(WriteIndexFileTest, SortedTableGivesRecordsAndListing) {
  // The pass keeps the table's order and does not sort: the two entries with 30 come out as they
  // were filled in, offset 95 before 0.
  test_support::FillKeyTable(
      keys_, {{-20, 200}, {-5, 40}, {12, 130}, {30, 95}, {30, 0}});
  WriteIndexFile(test_.console, names_, keys_);
  // Each number is stored lowest byte first: -20 is EC FF FF FF and 200 is C8 00 00 00. The length
  // 40, five records of 8 bytes, is given because the text holds zero bytes that would end it
  // early.
  EXPECT_EQ(test_support::ReadFileBytes("T.IDX"),
            std::string("\xEC\xFF\xFF\xFF\xC8\x00\x00\x00"
                        "\xFB\xFF\xFF\xFF\x28\x00\x00\x00"
                        "\x0C\x00\x00\x00\x82\x00\x00\x00"
                        "\x1E\x00\x00\x00\x5F\x00\x00\x00"
                        "\x1E\x00\x00\x00\x00\x00\x00\x00",
                        40));
  EXPECT_EQ(test_support::ScreenText(test_),
            "\r\n\r\n"
            "1,     -20,             200\r\n"
            "2,      -5,              40\r\n"
            "3,      12,             130\r\n"
            "4,      30,              95\r\n"
            "5,      30,               0\r\n"
            "\r\n");                            // Enter echoed
  EXPECT_EQ(test_support::KeysRead(test_), 1);  // waited for Enter
}

TEST_F(WriteIndexFileTest, EmptyTableGivesEmptyFileAndStillWaits) {
  test_support::FillKeyTable(keys_, {});
  WriteIndexFile(test_.console, names_, keys_);
  EXPECT_TRUE(test_support::FileExists("T.IDX"));
  EXPECT_EQ(test_support::ReadFileBytes("T.IDX"), "");
  EXPECT_EQ(test_support::ScreenText(test_), "\r\n\r\n\r\n");  // Enter echoed
  EXPECT_EQ(test_support::KeysRead(test_), 1);
}

TEST_F(WriteIndexFileTest, LongerEarlierFileIsReplaced) {
  test_support::WriteFileBytes("T.IDX", std::string(1000, 'x'));
  test_support::FillKeyTable(keys_, {{1, 2}});
  WriteIndexFile(test_.console, names_, keys_);
  // These 8 bytes must be the whole file: part of the old 1000 would remain if the file were
  // opened without being emptied.
  EXPECT_EQ(test_support::ReadFileBytes("T.IDX"),
            std::string("\1\0\0\0\2\0\0\0", 8));
}

// The text of entry number `k`, stepped up from 0 as the listing does.
EntryNumberText EntryNumber(int k) {
  EntryNumberText number;
  for (int i = 0; i < k; ++i) StepEntryNumber(number);
  return number;
}

// The listing line written field by field with the general writing of a
// number with a width.
std::string ModelLine(int k, const format::IndexRecord& record) {
  common::OutputLine line;
  common::PutNumber(line, k);
  common::PutChar(line, ',');
  common::PutNumber(line, record.key_hash, 8);
  common::PutChar(line, ',');
  common::PutNumber(line, record.key_offset, 16);
  common::PutLineEnd(line);
  return std::string(line.view());
}

// The sign counts as a column: -2147483646 takes 11, so the field grows past its 8, while
// 4294967295 gets 6 blanks to fill 16.
TEST(FormatListingLineTest, WidthsAreMinimaNeverCuts) {
  struct Case {
    int k;
    format::IndexRecord record;
    std::string line;
  } cases[] = {
      {1, {-2147483646, 0}, "1,-2147483646,               0\r\n"},
      {15000,
       {2147483647, 4294967295u},
       "15000,2147483647,      4294967295\r\n"},
      {12, {-1, 123456789}, "12,      -1,       123456789\r\n"},
  };
  for (const Case& c : cases) {
    common::OutputLine line;
    FormatListingLine(line, EntryNumber(c.k), c.record);
    EXPECT_EQ(line.view(), c.line);
  }
}

// Values either side of every change in the number of digits and at the
// ends of the range, each with both signs for the KeyHash.
std::vector<std::uint32_t> BoundaryMagnitudes() {
  std::vector<std::uint32_t> values = {
      0, 1, 2, UINT32_MAX, UINT32_MAX - 1, 2147483647u, 2147483648u};
  // The counter has 64 bits because the step after 1000000000 does not fit in 32; a 32-bit one
  // could never exceed UINT32_MAX and the loop would not end.
  for (std::uint64_t power = 10; power <= UINT32_MAX; power *= 10) {
    for (std::uint64_t value : {power - 1, power, power + 1}) {
      values.push_back(static_cast<std::uint32_t>(value));
    }
  }
  return values;
}

// The KeyHash with the magnitude `magnitude` and the sign of `negative`,
// where it is a 32-bit signed value.
std::int32_t HashWithMagnitude(std::uint32_t magnitude, bool negative) {
  // Widened before the sign is changed, so that 2147483648 can become the lowest KeyHash; the
  // clamp turns magnitudes out of range into the nearest end of it.
  std::int64_t value = negative ? -static_cast<std::int64_t>(magnitude)
                                : static_cast<std::int64_t>(magnitude);
  return static_cast<std::int32_t>(
      std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

TEST(FormatListingLineTest, MatchesTheFieldByFieldModelAtEveryBoundary) {
  std::vector<std::uint32_t> values = BoundaryMagnitudes();
  EntryNumberText k = EntryNumber(0);
  int k_value = 0;
  for (std::uint32_t hash : values) {
    for (bool negative : {false, true}) {
      for (std::uint32_t offset : values) {
        // k runs on across the lines, through 10, 100 and 1000.
        StepEntryNumber(k);
        ++k_value;
        format::IndexRecord record{HashWithMagnitude(hash, negative), offset};
        common::OutputLine line;
        FormatListingLine(line, k, record);
        ASSERT_EQ(line.view(), ModelLine(k_value, record))
            << k_value << " " << record.key_hash << " " << record.key_offset;
      }
    }
  }
  // The 34 values give 34 * 2 * 34 = 2312 lines, so k does pass 1000.
  EXPECT_GT(k_value, 1000);
}

// The digits are worked out four at a time, side by side: every value of
// each group of four, the others random, and random values besides.
TEST(FormatListingLineTest, MatchesTheModelForEveryGroupOfFourDigits) {
  std::mt19937 random(11);
  std::uniform_int_distribution<std::uint32_t> any;
  EntryNumberText k = EntryNumber(14999);
  for (std::uint32_t group = 0; group < 10000; ++group) {
    std::uint32_t other = any(random) % 10000;
    // From 0 to 42, the digits a 32-bit value can have before its last eight. With 42 the sum
    // below can pass 4294967295, which the minimum prevents.
    std::uint32_t top = any(random) % 43;
    std::uint32_t candidates[] = {
        group,
        group * 10000 + other,
        other * 10000 + group,
        static_cast<std::uint32_t>(std::min<std::uint64_t>(
            top * 100000000ull + group * 10000ull + other, UINT32_MAX)),
        any(random),
    };
    // Both numbers of a line are converted in one call, so each candidate is tried in either place
    // and beside every candidate.
    for (std::uint32_t first : candidates) {
      for (std::uint32_t second : candidates) {
        format::IndexRecord record{
            HashWithMagnitude(first, any(random) % 2 == 0), second};
        common::OutputLine line;
        FormatListingLine(line, k, record);
        ASSERT_EQ(line.view(), ModelLine(14999, record))
            << record.key_hash << " " << record.key_offset;
      }
    }
  }
}

TEST(StepEntryNumberTest, CountsUpToTheLargestTable) {
  EntryNumberText number;
  for (int k = 1; k <= 15000; ++k) {
    StepEntryNumber(number);
    std::string text = std::to_string(k);
    // The length is checked apart from the text because a carry out of the first digit, as from
    // 9999 to 10000, adds one.
    ASSERT_EQ(number.length, static_cast<int>(text.size())) << k;
    ASSERT_EQ(
        std::string(number.digits, static_cast<std::size_t>(number.length)),
        text);
  }
}

}  // namespace

}  // namespace dbcomp
