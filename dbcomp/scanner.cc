/*
 * Turns source lines and key words into the forms the compiler works with. NormaliseLine shortens
 * a line and raises it to capitals, SplitWords cuts text into words, and HashKeyWord reduces a
 * word to a signed 32-bit number. Hashing expects capitals, since a small letter falls to the
 * catch-all code 26.
 */
#include "dbcomp/scanner.h"

#include "common/text_number.h"

bool IsWordSeparator(char c) {
  return c == ',' || c == '/' || c == ';' || c == ' ';
}

// The first character is dropped whatever it is, so a second call on the same line would lose one
// more.
void NormaliseLine(SourceLine& line) {
  if (line.length == 0) return;
  for (int i = 1; i < line.length; ++i) line.chars[i - 1] = line.chars[i];
  --line.length;
  while (line.length > 0 && line.chars[line.length - 1] == ' ') --line.length;
  for (int i = 0; i < line.length; ++i) {
    char c = line.chars[i];
    if (c >= 'a' && c <= 'z') line.chars[i] = static_cast<char>(c - 32);
  }
}

// Every slot is cleared first, so those past word_count hold no text of an earlier line.
void SplitWords(std::string_view line, WordList& list) {
  for (Word& w : list.words) ClearText(w);
  list.word_count = 0;
  std::size_t pos = 0;
  while (pos < line.size()) {
    while (pos < line.size() && IsWordSeparator(line[pos])) ++pos;
    if (pos == line.size()) break;
    // Scanning stops at the separator after the 20th word.
    if (list.word_count == kMaxWords) break;
    std::size_t start = pos;
    while (pos < line.size() && !IsWordSeparator(line[pos])) ++pos;
    AssignText(list.words[list.word_count++], line.substr(start, pos - start));
  }
}

// Keeps the low 8 bits: a value of 300 gives 44 and -1 gives 255.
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

// For PEAR the sum is 16 + 5*26 + 1*676 + 18*17576 = 317190, which added to the start value
// -2147483647 gives -2147166457.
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
    // Code 26 contributes -38 times the weight, so the sum relies on unsigned wrap-around.
    total += static_cast<std::uint32_t>(static_cast<int>(digits[i]) - 64) *
             weight;
    weight *= 26;
  }
  return static_cast<std::int32_t>(total);
}
