#include "format/scanner.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tests/support/scanner_model.h"

namespace format {

namespace {

SourceLine Line(std::string_view text) {
  SourceLine line;
  common::AssignText(line, text);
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

// Characters that meet every rule's edges: each separator, the ends of
// a to z and their neighbours, upper case, digits, a tab and high bytes.
constexpr std::string_view kMixedCharacters = ",/; `az{@AZ[09\t\x80\xe9\xff-";

// `length` characters drawn from `alphabet`.
std::string RandomText(std::mt19937& random, std::size_t length,
                       std::string_view alphabet) {
  std::string text(length, ' ');
  for (char& c : text) c = alphabet[random() % alphabet.size()];
  return text;
}

// Splits `line` from a buffer of exactly its length, so that a read past
// its end is caught under the sanitizers, and compares `list` (which the
// calls before have used) with the plain reading, every slot included.
void ExpectSplitAsModel(std::string_view line, WordList& list) {
  std::unique_ptr<char[]> exact(new char[line.size() + (line.empty() ? 1 : 0)]);
  std::copy(line.begin(), line.end(), exact.get());
  SplitWords(std::string_view(exact.get(), line.size()), list);
  std::vector<std::string> expected = test_support::ModelWords(line);
  ASSERT_EQ(list.word_count, static_cast<int>(expected.size())) << line;
  for (int i = 1; i <= kMaxWords; ++i) {
    std::string want =
        i <= list.word_count ? expected[static_cast<std::size_t>(i - 1)] : "";
    ASSERT_EQ(list.word(i).view(), want) << "word " << i << " of " << line;
  }
}

TEST(SplitWordsTest, RandomLinesOfEveryLengthMatchThePlainReading) {
  // Every length up to past the 256 characters that the scanner copies
  // into its padded block, and so every end position within its 16- and
  // 64-character rounds; separators made rare, even and common.
  std::mt19937 random(11);
  WordList list;
  for (std::size_t length = 0; length <= 300; ++length) {
    for (std::string_view alphabet :
         {kMixedCharacters, std::string_view("abcdefghij,"),
          std::string_view("ab ,;/"), std::string_view("x ")}) {
      ExpectSplitAsModel(RandomText(random, length, alphabet), list);
    }
  }
}

TEST(SplitWordsTest, WordsOfEveryLengthAtEveryOffset) {
  // Runs of one word length (up to past 64, so that words cross every
  // round boundary and keep 19, 20 or 21 characters), started at every
  // offset of a 64-character round, with runs of 1 to 3 separators;
  // the lines go past 20 words and past the block.
  WordList list;
  for (std::size_t word_length = 1; word_length <= 70; ++word_length) {
    for (std::size_t offset = 0; offset < 64; ++offset) {
      std::string line(offset, ';');
      for (std::size_t n = 0; line.size() < 300; ++n) {
        line += std::string(word_length, static_cast<char>('a' + n % 26));
        line += std::string(1 + n % 3, " ,/"[n % 3]);
        ExpectSplitAsModel(line, list);
        ExpectSplitAsModel(line.substr(0, line.size() - 1 - n % 3), list);
      }
    }
  }
}

TEST(NormaliseLineTest, EveryLengthMatchesThePlainReading) {
  // Every length a SourceLine holds, with 0 to 20 trailing blanks, so that
  // the kept characters end at every position of a 16-character round.
  std::mt19937 random(12);
  for (std::size_t length = 0; length <= 255; ++length) {
    for (std::size_t blanks = 0; blanks <= std::min<std::size_t>(length, 20);
         ++blanks) {
      std::string text = RandomText(random, length - blanks, kMixedCharacters) +
                         std::string(blanks, ' ');
      SourceLine line = Line(text);
      NormaliseLine(line);
      ASSERT_EQ(line.view(), test_support::ModelNormalise(text))
          << length << " characters, " << blanks << " trailing blanks";
    }
  }
}

TEST(NumericFieldTest, LowEightBitsOrZero) {
  struct Case {
    const char* word;
    int value;
  } cases[] = {
      {"7", 7},
      {"+7", 7},
      {"300", 44},
      {"-1", 255},
      {"$1F", 31},
      {"$1f", 31},
      {"$100", 0},
      {"$1FF", 255},
      {"12a", 0},
      {"", 0},
      {"7 ", 0},
      {"2147483648", 0},
      {"2147483647", 255},
      {"$", 0},
      {"+", 0},
      {"-", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NumericField(c.word), c.value) << c.word;
  }
}

}  // namespace

}  // namespace format
