/*
 * Feeds literal texts to PaperNameInConfig, without environment or files: comments, blank lines,
 * carriage returns and later words must not reach the name, and a text without a word gives an
 * empty one.
 */
#include "ljpreview/system_paper.h"

#include <gtest/gtest.h>

namespace ljpreview {

namespace {

TEST(SystemPaperTest, ConfigNamesItsFirstWord) {
  struct Case {
    const char* text;
    const char* name;
  } cases[] = {
      {"a4\n", "a4"},
      {"a4", "a4"},
      {"letter", "letter"},
      {"  A4  \n", "A4"},
      {"# the paper of this office\n\n\ta4 # metric\nletter\n", "a4"},
      {"a4\r\n", "a4"},
      {"a4 letter\n", "a4"},
      {"", ""},
      {"\n\n", ""},
      {"# only a comment\n", ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    EXPECT_EQ(PaperNameInConfig(k.text), k.name);
  }
}

}  // namespace

}  // namespace ljpreview
