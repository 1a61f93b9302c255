#include "dbcomp/index_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_files.h"
#include "tests/support/test_console.h"
#include "tests/support/test_key_table.h"

namespace {

class WriteIndexFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FormFileNames("T", names_);
    OpenTestConsole(test_, "\r");
  }
  void TearDown() override {
    CloseTestConsole(test_);
  }

  EnteredDirectory dir_;
  TestKeyTable table_;
  KeyTable& keys_ = table_.keys;
  FileNames names_;
  TestConsole test_;
};

TEST_F(WriteIndexFileTest, SortedTableGivesRecordsAndListing) {
  FillKeyTable(keys_, {{-20, 200}, {-5, 40}, {12, 130}, {30, 95}, {30, 0}});
  WriteIndexFile(test_.console, names_, keys_);
  EXPECT_EQ(ReadFileBytes("T.IDX"),
            std::string("\xEC\xFF\xFF\xFF\xC8\x00\x00\x00"
                        "\xFB\xFF\xFF\xFF\x28\x00\x00\x00"
                        "\x0C\x00\x00\x00\x82\x00\x00\x00"
                        "\x1E\x00\x00\x00\x5F\x00\x00\x00"
                        "\x1E\x00\x00\x00\x00\x00\x00\x00",
                        40));
  EXPECT_EQ(ScreenText(test_),
            "\r\n\r\n"
            "1,     -20,             200\r\n"
            "2,      -5,              40\r\n"
            "3,      12,             130\r\n"
            "4,      30,              95\r\n"
            "5,      30,               0\r\n"
            "\r\n");  // Enter echoed
  EXPECT_EQ(KeysRead(test_), 1);  // waited for Enter
}

TEST_F(WriteIndexFileTest, EmptyTableGivesEmptyFileAndStillWaits) {
  FillKeyTable(keys_, {});
  WriteIndexFile(test_.console, names_, keys_);
  EXPECT_TRUE(FileExists("T.IDX"));
  EXPECT_EQ(ReadFileBytes("T.IDX"), "");
  EXPECT_EQ(ScreenText(test_), "\r\n\r\n\r\n");  // Enter echoed
  EXPECT_EQ(KeysRead(test_), 1);
}

TEST_F(WriteIndexFileTest, LongerEarlierFileIsReplaced) {
  WriteFileBytes("T.IDX", std::string(1000, 'x'));
  FillKeyTable(keys_, {{1, 2}});
  WriteIndexFile(test_.console, names_, keys_);
  EXPECT_EQ(ReadFileBytes("T.IDX"), std::string("\1\0\0\0\2\0\0\0", 8));
}

TEST(FormatListingLineTest, WidthsAreMinimaNeverCuts) {
  struct Case {
    int k;
    IndexRecord record;
    std::string line;
  } cases[] = {
      {1, {-2147483646, 0}, "1,-2147483646,               0\r\n"},
      {15000, {2147483647, 4294967295u}, "15000,2147483647,      4294967295\r\n"},
      {12, {-1, 123456789}, "12,      -1,       123456789\r\n"},
  };
  for (const Case& c : cases) {
    OutputLine line;
    FormatListingLine(line, c.k, c.record);
    EXPECT_EQ(line.view(), c.line);
  }
}

}  // namespace
