#include "dbfind/encoding.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/dbfind_support.h"

namespace dbfind {

namespace {

// An Encoding of the sets named (empty for none).
Encoding EncodingOf(const std::string& database, const std::string& locale) {
  Encoding encoding;
  EXPECT_TRUE(SetUpEncoding(
      encoding, database.empty() ? nullptr : common::FindCharacterSet(database),
      locale.empty() ? nullptr : common::FindCharacterSet(locale)));
  return encoding;
}

TEST(EncodingTest, TextIsShownInTheLocalesSetWithControlsEscaped) {
  struct Case {
    std::string database, locale, bytes, shown;
  } cases[] = {
      // No database set: printable ASCII alone, as ever.
      {"", "utf-8", "Caf\xC3\xA9 \"q\" \\", "\"Caf\\xC3\\xA9 \\\"q\\\" \\\\\""},
      {"", "", "a\x1B\x7F\x85\xFF", "\"a\\x1B\\x7F\\x85\\xFF\""},
      // UTF-8 on a UTF-8 terminal: characters as they are; C0, DEL, C1 and
      // bytes that start no character escaped byte by byte.
      {"utf-8", "utf-8", "Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",
       "\"Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\""},
      {"utf-8", "utf-8",
       "\x1B[2J\x7F\xC2\x85\xC2\x9B"
       "1m",
       "\"\\x1B[2J\\x7F\\xC2\\x85\\xC2\\x9B1m\""},
      {"utf-8", "utf-8", "\xFF\xC3 \xE2\x82 \xC0\xAF",
       "\"\\xFF\\xC3 \\xE2\\x82 \\xC0\\xAF\""},
      // A terminal without the characters: escaped.
      {"utf-8", "", "Caf\xC3\xA9", "\"Caf\\xC3\\xA9\""},
      {"utf-8", "latin1", "Caf\xC3\xA9 \xE2\x82\xAC",
       "\"Caf\xE9 \\xE2\\x82\\xAC\""},
      // Code page 437: letters and box drawing decoded; on a Latin-1
      // terminal, what it has.
      {"cp437", "utf-8", "CAF\x82 \xB3\xC4",
       "\"CAF\xC3\xA9 \xE2\x94\x82\xE2\x94\x80\""},
      {"cp437", "latin1", "CAF\x82 \xB3", "\"CAF\xE9 \\xB3\""},
      // Latin-1's bytes 128 to 159 are C1 controls.
      {"latin1", "utf-8", "\xE9\x85\x9B", "\"\xC3\xA9\\x85\\x9B\""},
  };
  for (const Case& c : cases) {
    Encoding encoding = EncodingOf(c.database, c.locale);
    std::string out;
    AppendQuoted(encoding, c.bytes, out);
    EXPECT_EQ(out, c.shown) << c.database << " on " << c.locale << ": "
                            << testing::PrintToString(c.bytes);
  }
}

// Plain text is taken 16 bytes at a time: a character to escape is found
// wherever it stands, in a block, in the last, partly tested block, or
// in a text shorter than a block.
TEST(EncodingTest, AnEscapeIsFoundAtEveryPlaceOfALongText) {
  struct Case {
    char byte;
    std::string shown;
  } cases[] = {{'"', "\\\""},     {'\\', "\\\\"},    {'\x1F', "\\x1F"},
               {'\x7F', "\\x7F"}, {'\x80', "\\x80"}, {'\xFF', "\\xFF"}};
  Encoding encoding = EncodingOf("", "utf-8");
  for (const Case& c : cases) {
    for (std::size_t length = 1; length <= 40; ++length) {
      for (std::size_t at = 0; at < length; ++at) {
        std::string text(length, '~');
        text[at] = c.byte;
        std::string out;
        AppendQuoted(encoding, text, out);
        EXPECT_EQ(out, "\"" + std::string(at, '~') + c.shown +
                           std::string(length - at - 1, '~') + "\"")
            << testing::PrintToString(text);
      }
    }
  }
  for (std::size_t length = 0; length <= 40; ++length) {
    std::string out;
    AppendQuoted(encoding, std::string(length, ' '), out);
    EXPECT_EQ(out, "\"" + std::string(length, ' ') + "\"");
  }
}

TEST(EncodingTest, TextIsValidWhenEveryByteIsPartOfACharacter) {
  struct Case {
    std::string database, bytes;
    bool valid;
  } cases[] = {
      {"", "\xFF\xC3", true},  // no set: nothing to be valid in
      {"utf-8", "Caf\xC3\xA9\x1B", true},
      {"utf-8", "Caf\x82", false},
      {"utf-8", "\xC3", false},
      {"utf-8", "\xED\xA0\x80", false},  // a surrogate
      {"cp437", "\x82\xFF\x01", true},
      {"cp1252", "\x80\x81", false},  // 0x81 is no character of it
      {"roman8", "\xFF", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsDatabaseText(EncodingOf(c.database, "utf-8"), c.bytes), c.valid)
        << c.database << ": " << testing::PrintToString(c.bytes);
  }
}

TEST(EncodingTest, WordsAreConvertedFromTheLocalesSet) {
  struct Case {
    std::string database, locale, word, converted;
    bool whole;
  } cases[] = {
      {"cp437", "utf-8", "caf\xC3\xA9", "caf\x82", true},
      {"cp437", "utf-8",
       "\xE2\x82\xAC"
       "5",
       "?5", false},  // no euro sign
      {"utf-8", "latin1", "caf\xE9", "caf\xC3\xA9", true},
      {"utf-8", "utf-8", "caf\xC3\xA9", "caf\xC3\xA9", true},
      {"cp437", "", "caf\xC3\xA9", "caf\xC3\xA9", true},  // C locale: as typed
      {"", "utf-8", "caf\xC3\xA9", "caf\xC3\xA9", true},
  };
  for (const Case& c : cases) {
    std::string converted;
    Encoding encoding = EncodingOf(c.database, c.locale);
    EXPECT_EQ(WordInDatabaseSet(encoding, c.word, converted), c.whole)
        << c.database << " from " << c.locale;
    CloseEncoding(encoding);
    EXPECT_EQ(converted, c.converted) << c.database << " from " << c.locale;
  }
}

// dbfind itself, in the C.UTF-8 and C locales.
class EncodingRunTest : public testing::Test {
 protected:
  EncodingRunTest()
      : db_(test_support::BuildTestDatabase({
            {{"CAF\x82", "CENTRAL"},
             test_support::SingleLineRecord("Caf\x82 Central \xB3 Wien")},
            {{"ESC"},
             test_support::SingleLineRecord("\x1B[2J and \xC2\x9B"
                                            "1m and \x9B")},
            {{"UTF"}, test_support::SingleLineRecord("Caf\xC3\xA9")},
            {{"PLAIN"}, test_support::SingleLineRecord("Plain \"text\"")},
        })) {}
  test_support::CommandRun Run(const std::string& locale,
                               std::vector<std::string> args) {
    test_support::CommandOptions options;
    options.environment = {"LC_ALL=" + locale};
    return test_support::RunCommand(DBTOOLS_DBFIND_PATH, args, db_.dir,
                                    options);
  }
  test_support::TempDatabase db_;
};

TEST_F(EncodingRunTest, TheLocaleDecidesTheDefault) {
  // UTF-8 text shown as it is on a UTF-8 terminal, escaped in C.
  test_support::CommandRun utf8 = Run("C.UTF-8", {"FRUIT", "UTF", "ESC"});
  EXPECT_EQ(utf8.exit_code, 0) << utf8.err;
  EXPECT_NE(utf8.out.find("line 1: \"Caf\xC3\xA9\"\n"), std::string::npos)
      << utf8.out;
  // ESC, a C1 control in UTF-8, and a byte that is no UTF-8: escaped.
  EXPECT_NE(utf8.out.find("\"\\x1B[2J and \\xC2\\x9B1m and \\x9B\""),
            std::string::npos)
      << utf8.out;
  test_support::CommandRun c = Run("C", {"FRUIT", "UTF"});
  EXPECT_EQ(c.exit_code, 0);
  EXPECT_NE(c.out.find("line 1: \"Caf\\xC3\\xA9\"\n"), std::string::npos)
      << c.out;
  // A typed word in UTF-8 finds UTF-8 keys (none here: cp437's is stored).
  EXPECT_EQ(Run("C.UTF-8", {"FRUIT", "caf\xC3\xA9"}).exit_code, 1);
}

// The locale's set is found at the first text beyond ASCII, wherever it
// comes: after plain and escaped ASCII, or in the word typed.
TEST_F(EncodingRunTest, TextBeyondAsciiAfterAsciiIsShownInTheLocalesSet) {
  struct Case {
    std::string locale;
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {"C.UTF-8",
       {"FRUIT", "PLAIN", "UTF"},
       "\"PLAIN\": KeyHash -2140926795, 1 record\n"
       "record at 70: Type 0, Param 0, Words 0, Length 21, Lines 1\n"
       "  line 1: \"Plain \\\"text\\\"\"\n"
       "\n"
       "\"UTF\": KeyHash -2147479050, 1 record\n"
       "record at 56: Type 0, Param 0, Words 0, Length 14, Lines 1\n"
       "  line 1: \"Caf\xC3\xA9\"\n"},
      {"C",
       {"FRUIT", "PLAIN", "UTF"},
       "\"PLAIN\": KeyHash -2140926795, 1 record\n"
       "record at 70: Type 0, Param 0, Words 0, Length 21, Lines 1\n"
       "  line 1: \"Plain \\\"text\\\"\"\n"
       "\n"
       "\"UTF\": KeyHash -2147479050, 1 record\n"
       "record at 56: Type 0, Param 0, Words 0, Length 14, Lines 1\n"
       "  line 1: \"Caf\\xC3\\xA9\"\n"},
      {"C.UTF-8",
       {"FRUIT", "\xC3\xA9t\xC3\xA9"},
       "\"\xC3\xA9T\xC3\xA9\": KeyHash"},
      {"C",
       {"FRUIT", "\xC3\xA9t\xC3\xA9"},
       "\"\\xC3\\xA9T\\xC3\\xA9\": KeyHash"},
  };
  for (const Case& c : cases) {
    test_support::CommandRun run = Run(c.locale, c.args);
    EXPECT_EQ(run.out.substr(0, c.out.size()), c.out)
        << c.locale << " " << testing::PrintToString(c.args);
  }
}

TEST_F(EncodingRunTest, Cp437LookupsDumpAndCheck) {
  for (std::string locale : {"C.UTF-8", "C"}) {
    SCOPED_TRACE(locale);
    bool utf8 = locale == "C.UTF-8";
    // The word typed in the locale's set; in C its bytes are taken as the
    // database's.
    std::string word = utf8 ? "caf\xC3\xA9" : "caf\x82";
    test_support::CommandRun lookup =
        Run(locale, {"--encoding", "cp437", "FRUIT", word});
    EXPECT_EQ(lookup.exit_code, 0) << lookup.err;
    std::string shown = utf8 ? "\"Caf\xC3\xA9 Central \xE2\x94\x82 Wien\""
                             : "\"Caf\\x82 Central \\xB3 Wien\"";
    EXPECT_EQ(lookup.out.substr(0, lookup.out.find(':')),
              utf8 ? "\"CAF\xC3\xA9\"" : "\"CAF\\x82\"");
    EXPECT_NE(lookup.out.find(shown), std::string::npos) << lookup.out;

    test_support::CommandRun dump =
        Run(locale, {"--dump", "--encoding=cp437", "FRUIT"});
    EXPECT_EQ(dump.exit_code, 0) << dump.err;
    EXPECT_NE(dump.out.find(shown), std::string::npos) << dump.out;
    // ESC is a control character in every set; 0x9B is a letter in 437.
    EXPECT_NE(dump.out.find(utf8 ? "\"\\x1B[2J and \xE2\x94\xAC\xC2\xA2"
                                   "1m and \xC2\xA2\""
                                 : "\"\\x1B[2J and \\xC2\\x9B1m and \\x9B\""),
              std::string::npos)
        << dump.out;
  }
  // Every byte is a character of code page 437: sound, no warning; as
  // UTF-8 the cp437 and C1 bytes are not text.
  test_support::CommandRun check =
      Run("C.UTF-8", {"--check", "--encoding", "cp437", "FRUIT"});
  EXPECT_EQ(check.exit_code, 0);
  EXPECT_EQ(check.out.find("warning"), std::string::npos) << check.out;
  test_support::CommandRun as_utf8 = Run("C.UTF-8", {"--check", "FRUIT"});
  EXPECT_EQ(as_utf8.exit_code, 0) << as_utf8.out;
  EXPECT_NE(as_utf8.out.find("FRUIT.DBS: offset 8: warning: 2 stored lines or "
                             "words are not valid utf-8 text"),
            std::string::npos)
      << as_utf8.out;
  EXPECT_NE(as_utf8.out.find("FRUIT: sound:"), std::string::npos);
  EXPECT_EQ(Run("C", {"--check", "FRUIT"}).out.find("warning"),
            std::string::npos);
}

TEST_F(EncodingRunTest, AnUnknownSetIsBadUsage) {
  for (std::vector<std::string> args :
       {std::vector<std::string>{"--encoding", "ebcdic", "FRUIT", "X"},
        std::vector<std::string>{"FRUIT", "X", "--encoding"}}) {
    test_support::CommandRun run = Run("C.UTF-8", args);
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_NE(run.err.find("--encoding takes one of utf-8, cp437"),
              std::string::npos)
        << run.err;
  }
}

}  // namespace

}  // namespace dbfind
