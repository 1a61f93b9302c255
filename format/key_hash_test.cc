#include "format/key_hash.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <string_view>

namespace format {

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
    EXPECT_EQ(static_cast<std::uint32_t>(HashKeyWordByRule(c.word)), c.bits)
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

TEST(HashKeyWordTest, EveryCharacterInEveryPlaceMatchesTheRule) {
  // Words of every length a WordList word has, each of their places
  // holding in turn every byte value: every place of the unrolled sum and
  // every place that the folding keeps or drops.
  for (std::size_t length = 0; length <= 20; ++length) {
    std::string word(length, 'Q');
    ASSERT_EQ(HashKeyWord(word), HashKeyWordByRule(word)) << word;
    for (std::size_t place = 0; place < length; ++place) {
      for (int c = 0; c < 256; ++c) {
        word[place] = static_cast<char>(c);
        ASSERT_EQ(HashKeyWord(word), HashKeyWordByRule(word))
            << length << " characters, " << c << " at " << place;
      }
      word[place] = 'Q';
    }
  }
}

TEST(HashKeyWordTest, RandomWordsMatchTheRule) {
  // Every length from empty past the 255 characters looked at, so that
  // every place and every fold of a longer word is summed; characters
  // that meet the mapping's edges, only mapped ones, and any byte.
  std::mt19937 random(13);
  for (std::size_t length = 0; length <= 300; ++length) {
    for (std::string_view alphabet :
         {std::string_view(",/; `az{@AZ[09\t\x80\xe9\xff-"),
          std::string_view("ABCXYZ0189"), std::string_view("AZ09az\x01\xff", 8),
          std::string_view()}) {
      std::string word(length, ' ');
      for (char& c : word) {
        c = alphabet.empty() ? static_cast<char>(random() % 256)
                             : alphabet[random() % alphabet.size()];
      }
      ASSERT_EQ(HashKeyWord(word), HashKeyWordByRule(word)) << word;
    }
  }
}

}  // namespace

}  // namespace format
