// The source line scanner: the line normalised, its words split out, a
// word read as a number. The key hash of a word is format/key_hash.h.
#pragma once

#include <cstdint>

#include "common/short_string.h"

namespace format {

// The line of source text most recently read.
using SourceLine = common::ShortString<255>;

constexpr int kMaxWords = 20;
constexpr int kMaxWordLength = 20;

using Word = common::ShortString<kMaxWordLength>;

// The words of one scanned line: slots 1 to 20 (words[0] is slot 1);
// slots above `word_count` hold the empty word.
struct WordList {
  Word words[kMaxWords];
  int word_count = 0;

  // Slot `number`, 1 to 20.
  const Word& word(int number) const { return words[number - 1]; }
};

// Whether `c` is one of the WordSeparators: comma, slash, semicolon, blank.
bool IsWordSeparator(char c);

// Drops the first character, removes trailing blanks and upper-cases a to
// z. An empty line stays empty.
void NormaliseLine(SourceLine& line);

// Replaces `list` (whose slots above word_count are empty, as SplitWords
// leaves them) by the words of `line`: maximal runs of non-separators,
// at most 20 words of at most 20 characters.
void SplitWords(std::string_view line, WordList& list);

// The low 8 bits of the number a word holds, or 0 when it is no number.
std::uint8_t NumericField(std::string_view word);

}  // namespace format
