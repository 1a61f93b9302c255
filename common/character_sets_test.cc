/*
 * Checks the set lookups, the byte tables, the UTF-8 coder and whole conversions, mostly by
 * running tables of cases through the real iconv and locale functions. Failures print the case's
 * name or text, since the loops share one assertion. Tests that depend on the locale create a
 * LocaleEnvironment first, because the code under test reads the environment at the moment it
 * opens a locale.
 */
#include "common/character_sets.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>

namespace common {

namespace {

// Sets LC_ALL for one test and puts the old value back.
class LocaleEnvironment {
 public:
  explicit LocaleEnvironment(const char* value) {
    // Copied into a string, as the setenv below may invalidate the pointer getenv returned.
    if (const char* old = getenv("LC_ALL")) old_ = old;
    // LC_ALL outranks LC_CTYPE and LANG, so setting this one variable settles the outcome whatever
    // the machine has in the others.
    setenv("LC_ALL", value, 1);
  }
  ~LocaleEnvironment() {
    if (old_) {
      setenv("LC_ALL", old_->c_str(), 1);
    } else {
      unsetenv("LC_ALL");
    }
  }

 private:
  // Empty when LC_ALL was not set at all, which the destructor restores by unsetting it; an LC_ALL
  // set to an empty string is a different state and is put back as such.
  std::optional<std::string> old_;
};

TEST(FindCharacterSetTest, KnowsEveryNameAndAlias) {
  struct Case {
    const char* name;
    const char* set;  // nullptr: no set
  };
  // The misses matter as much as the hits: "cp4370" shows that a known name as a prefix is not
  // enough, and the last name, 42 characters long, runs past NameKey's limit of 32.
  const Case cases[] = {
      {"utf-8", "utf-8"},
      {"UTF8", "utf-8"},
      {"Utf_8", "utf-8"},
      {"cp437", "cp437"},
      {"IBM437", "cp437"},
      {"437", "cp437"},
      {"CP850", "cp850"},
      {"ibm-850", "cp850"},
      {"cp852", "cp852"},
      {"IBM852", "cp852"},
      {"latin1", "latin1"},
      {"ISO-8859-1", "latin1"},
      {"iso_8859-1", "latin1"},
      {"L1", "latin1"},
      {"latin2", "latin2"},
      {"ISO-8859-2", "latin2"},
      {"latin9", "latin9"},
      {"ISO-8859-15", "latin9"},
      {"cp1252", "cp1252"},
      {"Windows-1252", "cp1252"},
      {"roman8", "roman8"},
      {"HP-ROMAN8", "roman8"},
      {"R8", "roman8"},
      {"", nullptr},
      {"ascii", nullptr},
      {"ANSI_X3.4-1968", nullptr},
      {"utf-16", nullptr},
      {"cp4370", nullptr},
      {"iso-8859-5", nullptr},
      {"latin1latin1latin1latin1latin1latin1latin1", nullptr},
  };
  for (const Case& c : cases) {
    const CharacterSet* set = FindCharacterSet(c.name);
    if (c.set == nullptr) {
      EXPECT_EQ(set, nullptr) << c.name;
    } else {
      // ASSERT and not EXPECT, because the next line dereferences the pointer.
      ASSERT_NE(set, nullptr) << c.name;
      EXPECT_EQ(set->name, c.set) << c.name;
    }
  }
}

TEST(FindCharacterSetTest, EveryShownNameFindsItsSet) {
  for (const CharacterSet& set : AllCharacterSets()) {
    // Addresses are compared, so a kNames entry whose index points at the wrong row of kSets fails
    // here, as does a set added without its names.
    EXPECT_EQ(FindCharacterSet(set.name), &set) << set.name;
    EXPECT_EQ(FindCharacterSet(set.iconv_name), &set) << set.iconv_name;
  }
  EXPECT_TRUE(IsUtf8(Utf8Set()));
  EXPECT_FALSE(IsUtf8(Roman8Set()));
}

TEST(FindSymbolSetTest, MapsPclIdsToSets) {
  struct Case {
    const char* id;
    const char* set;
  };
  // Besides unknown IDs, the misses hold "10u", which shows that case counts here, unlike in
  // names.
  const Case cases[] = {
      {"10U", "cp437"}, {"12U", "cp850"}, {"17U", "cp852"},  {"0N", "latin1"},
      {"2N", "latin2"}, {"9N", "latin9"}, {"19U", "cp1252"}, {"8U", "roman8"},
      {"", nullptr},    {"7U", nullptr},  {"10u", nullptr},  {"0U", nullptr},
  };
  for (const Case& c : cases) {
    const CharacterSet* set = FindSymbolSet(c.id);
    if (c.set == nullptr) {
      EXPECT_EQ(set, nullptr) << c.id;
    } else {
      ASSERT_NE(set, nullptr) << c.id;
      EXPECT_EQ(set->name, c.set) << c.id;
    }
  }
}

TEST(LoadByteTableTest, IconvHasEveryEightBitSet) {
  for (const CharacterSet& set : AllCharacterSets()) {
    ByteTable table;
    if (IsUtf8(set)) {
      EXPECT_FALSE(LoadByteTable(set, table));
      continue;
    }
    ASSERT_TRUE(LoadByteTable(set, table)) << set.iconv_name;
    // ConvertText copies bytes below 0x80 without asking iconv, which is right as long as this
    // holds for each 8-bit set. Byte 0 is left out because its entry is 0 either way.
    for (int byte = 1; byte < 128; ++byte) {
      EXPECT_EQ(table.code_point[byte], static_cast<char32_t>(byte))
          << set.name << " byte " << byte;
    }
  }
}

TEST(LoadByteTableTest, DecodesTheSetsOwnCharacters) {
  struct Case {
    const char* set;
    unsigned char byte;
    char32_t code_point;
  };
  // The entries expecting 0 are bytes to which the set assigns no character, such as 0x81 in
  // cp1252.
  const Case cases[] = {
      {"cp437", 0x82, U'é'},  {"cp437", 0xC9, U'╔'},  {"cp850", 0xD0, U'ð'},
      {"cp852", 0xA5, U'ą'},  {"latin1", 0xE9, U'é'}, {"latin2", 0xB1, U'ą'},
      {"latin9", 0xA4, U'€'}, {"cp1252", 0x80, U'€'}, {"cp1252", 0x81, 0},
      {"roman8", 0xC5, U'é'}, {"roman8", 0xFF, 0},
  };
  for (const Case& c : cases) {
    ByteTable table;
    ASSERT_TRUE(LoadByteTable(*FindCharacterSet(c.set), table));
    // The unary plus turns the byte into an int, so that a failure prints a number and not a raw
    // character.
    EXPECT_EQ(table.code_point[c.byte], c.code_point)
        << c.set << " " << +c.byte;
  }
}

TEST(LocaleCharacterSetTest, FollowsTheEnvironment) {
  {
    // Each block ends the life of its LocaleEnvironment, so the old LC_ALL is back before the next
    // block sets its own.
    LocaleEnvironment locale("C.UTF-8");
    const CharacterSet* set = LocaleCharacterSet();
    ASSERT_NE(set, nullptr);
    EXPECT_TRUE(IsUtf8(*set));
  }
  {
    // This locale exists, but its codeset is plain ASCII, which is no entry of the table. The next
    // block reaches nullptr another way, by newlocale failing.
    LocaleEnvironment locale("C");
    EXPECT_EQ(LocaleCharacterSet(), nullptr);
  }
  {
    LocaleEnvironment locale("xx_NOWHERE.UTF-8");  // not installed
    EXPECT_EQ(LocaleCharacterSet(), nullptr);
  }
}

TEST(LocaleCharacterSetTest, LeavesTheProgramsLocaleAlone) {
  LocaleEnvironment locale("C.UTF-8");
  LocaleCharacterSet();
  // A null second argument asks for the current locale without changing it. "C" is what a program
  // starts with, so any setlocale call in the lookup would show.
  EXPECT_STREQ(setlocale(LC_ALL, nullptr), "C");
}

TEST(DecodeUtf8Test, AcceptsValidSequencesOnly) {
  struct Case {
    std::string text;
    std::size_t length;
    char32_t code_point;
  };
  // Several cases sit right at a bound of the second byte: F4 8F is the last accepted pair and F4
  // 90 the first refused, while ED A0 lies just above the 0x9F allowed after ED.
  const Case cases[] = {
      {"A", 1, U'A'},
      {"\xC3\xA9x", 2, U'é'},
      {"\xE2\x82\xAC", 3, U'€'},
      {"\xF0\x9F\x98\x80", 4, U'😀'},
      {"\xF4\x8F\xBF\xBF", 4, 0x10FFFF},
      {"\xEF\xBF\xBD", 3, 0xFFFD},
      {"", 0, 0},
      {"\x80", 0, 0},              // a continuation byte alone
      {"\xC0\xAF", 0, 0},          // overlong
      {"\xC1\xBF", 0, 0},          // overlong
      {"\xE0\x80\xAF", 0, 0},      // overlong
      {"\xF0\x80\x80\xAF", 0, 0},  // overlong
      {"\xED\xA0\x80", 0, 0},      // a surrogate
      {"\xF4\x90\x80\x80", 0, 0},  // beyond U+10FFFF
      {"\xF5\x80\x80\x80", 0, 0},
      {"\xC3", 0, 0},  // cut short
      {"\xE2\x82", 0, 0},
      {"\xE2\x28\xAC", 0, 0},  // no continuation
      {"\xFF", 0, 0},
  };
  for (const Case& c : cases) {
    char32_t code_point = 0;
    EXPECT_EQ(DecodeUtf8(c.text, code_point), c.length) << c.text;
    // DecodeUtf8 leaves the code point alone when it returns 0, so there is nothing to compare for
    // the refused texts.
    if (c.length != 0) {
      EXPECT_EQ(code_point, c.code_point) << c.text;
    }
  }
}

TEST(PutUtf8Test, WritesWhatDecodeUtf8Reads) {
  // The first and last code point of each encoded length, 1 to 4 bytes, where a wrong comparison
  // in either function would show.
  for (char32_t c :
       {0x0u, 0x7Fu, 0x80u, 0x7FFu, 0x800u, 0xFFFFu, 0x10000u, 0x10FFFFu}) {
    char bytes[4];
    std::size_t length = static_cast<std::size_t>(PutUtf8(bytes, c) - bytes);
    // Starts at a value beyond Unicode, so that even for code point 0 the comparison proves that
    // DecodeUtf8 wrote its result.
    char32_t back = 0xFFFFFFFF;
    EXPECT_EQ(DecodeUtf8(std::string_view(bytes, length), back), length);
    EXPECT_EQ(back, c);
  }
}

TEST(ConvertTextTest, ConvertsTransliteratesAndPassesInvalidBytes) {
  // The transliterations here are the same in every glibc locale.
  LocaleEnvironment locale("C.UTF-8");
  struct Case {
    const char* from;
    const char* to;
    std::string in;
    std::size_t capacity;
    std::string out;
    std::size_t replaced;
    std::size_t invalid;
  };
  // Literals such as "\x1B" "E" are split because a hex escape takes in every hex digit that
  // follows, and E, b and a would be read as part of the number.
  const Case cases[] = {
      {"utf-8", "latin1", "Caf\xC3\xA9", 255, "Caf\xE9", 0, 0},
      {"utf-8", "roman8", "Caf\xC3\xA9", 255, "Caf\xC5", 0, 0},
      {"utf-8", "cp437", "\xE2\x95\x94\xE2\x95\x90", 255, "\xC9\xCD", 0, 0},
      {"utf-8", "latin1", "\xE2\x80\x9Cx\xE2\x80\x9D", 255, "\"x\"", 2, 0},
      {"utf-8", "latin1", "5 \xE2\x82\xAC", 255, "5 EUR", 1, 0},
      {"utf-8", "latin9", "5 \xE2\x82\xAC", 255, "5 \xA4", 0, 0},
      {"utf-8", "roman8", "\xE4\xB8\xAD!", 255, "?!", 1, 0},
      {"utf-8", "latin1",
       "a\xFF"
       "b\xC3",
       255,
       "a\xFF"
       "b\xC3",
       0, 2},
      {"utf-8", "latin1",
       "\x1B"
       "E\t\f",
       255,
       "\x1B"
       "E\t\f",
       0, 0},
      {"utf-8", "latin1", "ab\xE2\x82\xAC", 4, "abEU", 1, 0},  // cut
      {"utf-8", "latin1", "\xC3\xA9\xC3\xA9\xC3\xA9", 2, "\xE9\xE9", 0, 0},
      {"cp437", "utf-8", "\x82\xC9", 255, "\xC3\xA9\xE2\x95\x94", 0, 0},
      {"cp437", "latin1", "\xC9", 255, "?", 1, 0},
      {"cp1252", "utf-8", "\x80\x81", 255, "\xE2\x82\xAC\x81", 0, 1},
      {"roman8", "utf-8", "\xC5\xFF", 255, "\xC3\xA9\xFF", 0, 1},
      {"utf-8", "latin1", "", 255, "", 0, 0},
      // A character that glibc transliterates to nothing is replaced.
      {"utf-8", "cp1252",
       "a\xF3\xA0\x80\x80"
       "b",
       255, "ab", 1, 0},
  };
  for (const Case& c : cases) {
    // A new converter and tally for each case keep the expected counts those of that case alone.
    TextConverter converter;
    ASSERT_TRUE(OpenTextConverter(converter, *FindCharacterSet(c.from),
                                  *FindCharacterSet(c.to), true));
    // As large as the largest `capacity` in the table; a new case must not ask for more.
    char out[255];
    ConversionTally tally;
    std::size_t length = ConvertText(converter, c.in, out, c.capacity, tally);
    CloseTextConverter(converter);
    EXPECT_EQ(std::string(out, length), c.out) << c.from << " " << c.in;
    EXPECT_EQ(tally.replaced, c.replaced) << c.from << " " << c.in;
    EXPECT_EQ(tally.invalid, c.invalid) << c.from << " " << c.in;
  }
}

// "€" has no place in latin1, so iconv refuses it and ConvertCharacter writes '?'. The "é" after
// it must still come out as E9, which shows that the descriptor recovers from the refusal.
TEST(ConvertTextTest, WithoutTransliterationGivesQuestionMarks) {
  TextConverter converter;
  ASSERT_TRUE(OpenTextConverter(converter, Utf8Set(),
                                *FindCharacterSet("latin1"), false));
  char out[16];
  ConversionTally tally;
  std::size_t length =
      ConvertText(converter, "\xE2\x82\xAC\xC3\xA9", out, sizeof out, tally);
  CloseTextConverter(converter);
  EXPECT_EQ(std::string(out, length), "?\xE9");
  EXPECT_EQ(tally.replaced, 1u);
}

}  // namespace

}  // namespace common
