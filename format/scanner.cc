#include "format/scanner.h"

#include <algorithm>

#include "common/text_number.h"

namespace {

// The WordSeparators as a table: one load per character while scanning.
struct SeparatorTable {
  bool is_separator[256] = {};
  constexpr SeparatorTable() {
    for (unsigned char c : {',', '/', ';', ' '}) is_separator[c] = true;
  }
};
constexpr SeparatorTable kSeparators;

}  // namespace

bool IsWordSeparator(char c) {
  return kSeparators.is_separator[static_cast<unsigned char>(c)];
}

void NormaliseLine(SourceLine& line) {
  if (line.length == 0) return;
  // The trailing blanks are found first, so that the kept characters are
  // moved and upper-cased in one pass.
  int end = line.length;
  while (end > 1 && line.chars[end - 1] == ' ') --end;
  for (int i = 1; i < end; ++i) {
    char c = line.chars[i];
    line.chars[i - 1] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
  }
  line.length = static_cast<std::uint8_t>(end - 1);
}

void SplitWords(std::string_view line, WordList& list) {
  // Slots above word_count are empty already: only those the last line
  // used and this one does not are cleared, at the end.
  int used_before = list.word_count;
  list.word_count = 0;
  std::size_t pos = 0;
  while (pos < line.size()) {
    while (pos < line.size() && IsWordSeparator(line[pos])) ++pos;
    if (pos == line.size()) break;
    // Scanning stops at the separator after the 20th word.
    if (list.word_count == kMaxWords) break;
    // The word's characters are copied as they are scanned, as many as a
    // slot holds (a call per word would cost more than its few bytes);
    // the rest of a longer word is passed over.
    Word& word = list.words[list.word_count++];
    std::size_t start = pos;
    std::size_t copy_end = std::min(line.size(), start + Word::kCapacity);
    for (; pos < copy_end && !IsWordSeparator(line[pos]); ++pos) {
      word.chars[pos - start] = line[pos];
    }
    word.length = static_cast<std::uint8_t>(pos - start);
    while (pos < line.size() && !IsWordSeparator(line[pos])) ++pos;
  }
  for (int i = list.word_count; i < used_before; ++i) ClearText(list.words[i]);
}

std::uint8_t NumericField(std::string_view word) {
  std::optional<std::int32_t> value = TextToNumber(word);
  return value ? static_cast<std::uint8_t>(static_cast<std::uint32_t>(*value))
               : 0;
}

namespace {

// The base-26 digit of each character: letters count as themselves,
// digits as the letters A to J, and every other character as code 26;
// the digit is the code less 64 (A is 1, code 26 is -38).
struct HashDigitTable {
  std::int8_t digit[256] = {};
  constexpr HashDigitTable() {
    for (int c = 0; c < 256; ++c) {
      int mapped = c >= 'A' && c <= 'Z'   ? c
                   : c >= '0' && c <= '9' ? c + 17
                                          : 26;
      digit[c] = static_cast<std::int8_t>(mapped - 64);
    }
  }
};
constexpr HashDigitTable kHashDigits;

}  // namespace

std::int32_t HashKeyWord(std::string_view word) {
  // At most 255 characters are looked at.
  std::size_t n = word.size() < 255 ? word.size() : 255;
  const char* chars = word.data();

  // Words of more than 10 characters keep characters 1-6, h+7 and h+8 and
  // their last two, where h = (n - 10) div 2.
  char folded[10];
  if (n > 10) {
    std::size_t h = (n - 10) / 2;
    for (int i = 0; i < 6; ++i) folded[i] = chars[i];
    folded[6] = chars[h + 6];
    folded[7] = chars[h + 7];
    folded[8] = chars[n - 2];
    folded[9] = chars[n - 1];
    chars = folded;
    n = 10;
  }

  // The digits, least significant first, summed from the most significant
  // down: one multiplication a character.
  std::uint32_t sum = 0;
  for (std::size_t i = n; i > 0; --i) {
    sum = sum * 26 + static_cast<std::uint32_t>(
                         kHashDigits.digit[static_cast<unsigned char>(chars[i - 1])]);
  }
  return static_cast<std::int32_t>(0x80000001u + sum);
}
