#include "format/scanner.h"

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
    // slot holds; a call per word would cost more than its few bytes.
    Word& word = list.words[list.word_count++];
    std::size_t length = 0;
    for (; pos < line.size() && !IsWordSeparator(line[pos]); ++pos) {
      if (length < Word::kCapacity) word.chars[length++] = line[pos];
    }
    word.length = static_cast<std::uint8_t>(length);
  }
  for (int i = list.word_count; i < used_before; ++i) ClearText(list.words[i]);
}

std::uint8_t NumericField(std::string_view word) {
  std::optional<std::int32_t> value = TextToNumber(word);
  return value ? static_cast<std::uint8_t>(static_cast<std::uint32_t>(*value))
               : 0;
}

namespace {

// Letters count as themselves, digits as the letters A to J, and every
// other character as code 26.
std::uint8_t MapHashCharacter(char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<std::uint8_t>(c);
  if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c + 17);
  return 26;
}

}  // namespace

std::int32_t HashKeyWord(std::string_view word) {
  std::uint8_t mapped[255];
  std::size_t n = word.size() < sizeof mapped ? word.size() : sizeof mapped;
  for (std::size_t i = 0; i < n; ++i) mapped[i] = MapHashCharacter(word[i]);

  // Words of more than 10 characters keep characters 1-6, h+7 and h+8 and
  // their last two, where h = (n - 10) div 2.
  std::uint8_t folded[10];
  const std::uint8_t* digits = mapped;
  if (n > 10) {
    std::size_t h = (n - 10) / 2;
    for (int i = 0; i < 6; ++i) folded[i] = mapped[i];
    folded[6] = mapped[h + 6];
    folded[7] = mapped[h + 7];
    folded[8] = mapped[n - 2];
    folded[9] = mapped[n - 1];
    digits = folded;
    n = 10;
  }

  std::uint32_t total = 0x80000001u;
  std::uint32_t weight = 1;
  for (std::size_t i = 0; i < n; ++i) {
    total += static_cast<std::uint32_t>(static_cast<int>(digits[i]) - 64) *
             weight;
    weight *= 26;
  }
  return static_cast<std::int32_t>(total);
}
