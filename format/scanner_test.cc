#include "format/scanner.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(HashKeyWordTest, WorkedValues) {
  struct Case {
    std::string word;
    std::uint32_t bits;
  } cases[] = {
      {"", 0x80000001u},
      {"A", 0x80000002u},
      {"AB", 0x80000036u},
      {"A1", 0x80000036u},
      {"BA", 0x8000001Du},
      {"a", 0x7FFFFFDBu},
      {"A-B", 0x8000016Eu},
      {"ABCDEFGHIJK", 0xE5CB3D92u},
      {"ABCDEFGHIJKL", 0x9DA41952u},
      {"ABCDEFGHIJKLMNOPQRST", 0x97D57452u},
      {"ZZZZZZZZZZ", 0x3F2C8BD7u},
      {"APPLE", 0x80264112u},
      {"FRUIT", 0x808E1877u},
      {"PEAR", 0x8004D707u},
      {"FRUITS", 0x8E02B557u},
      {"LOGO", 0x800419E7u},
      {"EMPTY", 0x80B3DB48u},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(static_cast<std::uint32_t>(HashKeyWord(c.word)), c.bits)
        << c.word;
  }
  EXPECT_EQ(HashKeyWord(""), -2147483647);
  EXPECT_EQ(HashKeyWord("ABCDEFGHIJK"), -439665262);
}

TEST(HashKeyWordTest, CaseCountsAndFoldingDropsCharacters) {
  EXPECT_NE(HashKeyWord("apple"), HashKeyWord("APPLE"));
  EXPECT_EQ(HashKeyWord("ABCDEFGHXJK"), HashKeyWord("ABCDEFGHIJK"));
  // Characters 128 to 255 count as every other unmapped character.
  EXPECT_EQ(HashKeyWord("A\xe9"), HashKeyWord("A!"));
  // Only the first 255 characters of a longer word are looked at.
  std::string long_word;
  for (int i = 0; i < 300; ++i) long_word += static_cast<char>('A' + i % 26);
  EXPECT_EQ(HashKeyWord(long_word), HashKeyWord(long_word.substr(0, 255)));
  EXPECT_NE(HashKeyWord(long_word), HashKeyWord(long_word.substr(0, 254)));
}

SourceLine Line(std::string_view text) {
  SourceLine line;
  AssignText(line, text);
  return line;
}

TEST(NormaliseLineTest, DropsMarkerTrimsAndUpperCases) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"", ""},
      {":", ""},
      {":  key,two   ", "  KEY,TWO"},
      {">a\t", "A\t"},
      {":abz{`\xe9", "ABZ{`\xe9"},
      {":   ", ""},
  };
  for (const Case& c : cases) {
    SourceLine line = Line(c.in);
    NormaliseLine(line);
    EXPECT_EQ(line.view(), c.out) << c.in;
  }
}

std::string Joined(const WordList& list) {
  std::string s;
  for (int i = 1; i <= list.word_count; ++i) {
    s += std::string(list.word(i).view()) + "|";
  }
  return s;
}

TEST(SplitWordsTest, RunsOfSeparatorsAreOneBreak) {
  WordList list;
  SplitWords(",, A,,B; C/", list);
  EXPECT_EQ(Joined(list), "A|B|C|");
  SplitWords(" ,;/ ", list);
  EXPECT_EQ(list.word_count, 0);
  SplitWords("a\tb", list);
  EXPECT_EQ(Joined(list), "a\tb|");
}

TEST(SplitWordsTest, LimitsOnWordsAndWordLength) {
  WordList list;
  SplitWords(std::string(25, 'x') + " next", list);
  EXPECT_EQ(Joined(list), std::string(20, 'x') + "|next|");

  std::string many;
  for (int i = 1; i <= 25; ++i) many += "w" + std::to_string(i) + " ";
  SplitWords(many, list);
  ASSERT_EQ(list.word_count, 20);
  EXPECT_EQ(list.word(20).view(), "w20");

  std::string twenty;
  for (int i = 1; i <= 20; ++i) twenty += "w" + std::to_string(i) + ",";
  SplitWords(twenty, list);
  EXPECT_EQ(list.word_count, 20);

  SplitWords("", list);
  EXPECT_EQ(list.word_count, 0);
  for (int i = 1; i <= kMaxWords; ++i) EXPECT_TRUE(list.word(i).empty());
}

TEST(NumericFieldTest, LowEightBitsOrZero) {
  struct Case {
    const char* word;
    int value;
  } cases[] = {
      {"7", 7},     {"+7", 7},      {"300", 44},         {"-1", 255},
      {"$1F", 31},  {"$1f", 31},    {"$100", 0},         {"$1FF", 255},
      {"12a", 0},   {"", 0},        {"7 ", 0},           {"2147483648", 0},
      {"2147483647", 255}, {"$", 0}, {"+", 0},           {"-", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NumericField(c.word), c.value) << c.word;
  }
}

}  // namespace
