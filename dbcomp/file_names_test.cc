/*
 * Checks how the dialogue's file names are formed, the limit on base names and the screen text of
 * the whole dialogue. The name tests call plain functions on text, while the dialogue test feeds
 * typed keys to a test console and compares all that it shows.
 */
#include "dbcomp/file_names.h"

#include <gtest/gtest.h>

#include <string>

#include "dbcomp/dialogue.h"
#include "tests/support/dbcomp_sources.h"
#include "tests/support/test_console.h"

namespace dbcomp {

namespace {

TEST(FormFileNamesTest, BaseNameAndExtensionCutTo12) {
  struct Case {
    std::string base, source, data, index;
  } cases[] = {
      {"ABC", "ABC.DBL", "ABC.DBS", "ABC.IDX"},
      {"fruit", "fruit.DBL", "fruit.DBS", "fruit.IDX"},  // case kept
      {"", ".DBL", ".DBS", ".IDX"},
      {"ABCDEFGH", "ABCDEFGH.DBL", "ABCDEFGH.DBS", "ABCDEFGH.IDX"},
      // From 9 characters on the source and data names coincide, from 11
      // on all three: why such names are refused before any file is used.
      {"ABCDEFGHI", "ABCDEFGHI.DB", "ABCDEFGHI.DB", "ABCDEFGHI.ID"},
      {"ABCDEFGHIJK", "ABCDEFGHIJK.", "ABCDEFGHIJK.", "ABCDEFGHIJK."},
      {"ABCDEFGHIJKL", "ABCDEFGHIJKL", "ABCDEFGHIJKL", "ABCDEFGHIJKL"},
  };
  for (const Case& c : cases) {
    FileNames names;
    FormFileNames(c.base, names);
    EXPECT_EQ(names.source_file_name.view(), c.source) << c.base;
    EXPECT_EQ(names.data_file_name.view(), c.data) << c.base;
    EXPECT_EQ(names.index_file_name.view(), c.index) << c.base;
  }
}

// The limit is 8 because the extension adds 4 characters and 12 are kept. It applies to the length
// alone, so an empty name passes.
TEST(FormFileNamesTest, OnlyBaseNamesUpTo8Fit) {
  EXPECT_TRUE(BaseNameFits(""));
  EXPECT_TRUE(BaseNameFits("ABCDEFGH"));
  EXPECT_FALSE(BaseNameFits("ABCDEFGHI"));
  EXPECT_FALSE(BaseNameFits("ABCDEFGHIJKL"));
}

TEST(OpeningDialogueTest, ShowsDialogueAndEchoesTypedName) {
  struct Case {
    std::string typed, base, echoed;
  } cases[] = {
      {"ABC\r", "ABC", "ABC\r\n"},
      {"fruit\r", "fruit", "fruit\r\n"},
      // The typed line is echoed whole; only 12 characters form the name.
      {"ABCDEFGHIJKLMNOP\r", "ABCDEFGHIJKL", "ABCDEFGHIJKLMNOP\r\n"},
      {"\r", "", "\r\n"},
  };
  for (const Case& c : cases) {
    // Each row has a console of its own, so the screen text compared below holds that row's output
    // alone.
    test_support::TestConsole test;
    test_support::OpenTestConsole(test, c.typed);
    BaseName base;
    ShowOpeningDialogue(test.console, base);
    // The echo lines put the whole extension after the stored 12 characters, so the third row
    // expects ABCDEFGHIJKL.DBS, a name of 16 characters that FormFileNames would cut.
    ShowEchoLines(test.console, base);
    EXPECT_EQ(base.view(), c.base);
    EXPECT_EQ(test_support::ScreenText(test),
              std::string(test_support::kDialogue) + c.echoed +
                  "  Database filename : " + c.base + ".DBS\r\n" +
                  "  Index    filename : " + c.base + ".IDX\r\n")
        << c.typed;
    test_support::CloseTestConsole(test);
  }
}

}  // namespace

}  // namespace dbcomp
