#include "format/scanner.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/text_number.h"

namespace format {

namespace {

// The WordSeparators, for the table below and the SSE2 masks.
constexpr char kSeparatorChars[4] = {',', '/', ';', ' '};

// The WordSeparators as a table: one load per character while scanning.
struct SeparatorTable {
  bool is_separator[256] = {};
  constexpr SeparatorTable() {
    for (char c : kSeparatorChars) {
      is_separator[static_cast<unsigned char>(c)] = true;
    }
  }
};
constexpr SeparatorTable kSeparators;

}  // namespace

bool IsWordSeparator(char c) {
  return kSeparators.is_separator[static_cast<unsigned char>(c)];
}

namespace {

#if defined(__SSE2__)
// The 16 characters at `chars` with a to z upper-cased: adding 128 - 'a'
// maps a to z, and only them, onto the 26 lowest signed byte values.
__m128i UpperCased16(const char* chars) {
  __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chars));
  __m128i biased =
      _mm_add_epi8(block, _mm_set1_epi8(static_cast<char>(128 - 'a')));
  __m128i lower = _mm_cmplt_epi8(biased, _mm_set1_epi8(-128 + 26));
  return _mm_sub_epi8(block, _mm_and_si128(lower, _mm_set1_epi8(32)));
}

void Store16(char* chars, __m128i block) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(chars), block);
}

// Moves characters 2 to `kept` + 1 of `chars` to 1 to `kept`, upper-cased,
// 16 a round. Up to 16 take one round, which reads no further than
// chars[16], well inside a SourceLine. For more, the last 16 are read
// before any round overwrites them and stored after the rounds, which end
// before them.
void MoveDownUpperCased(char* chars, int kept) {
  if (kept <= 16) {
    Store16(chars, UpperCased16(chars + 1));
    return;
  }
  __m128i last = UpperCased16(chars + kept - 15);
  for (int at = 0; at + 16 < kept; at += 16) {
    Store16(chars + at, UpperCased16(chars + at + 1));
  }
  Store16(chars + kept - 16, last);
}
#else
// Moves characters 2 to `kept` + 1 of `chars` to 1 to `kept`, upper-cased.
void MoveDownUpperCased(char* chars, int kept) {
  for (int i = 0; i < kept; ++i) {
    char c = chars[i + 1];
    chars[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
  }
}
#endif

}  // namespace

void NormaliseLine(SourceLine& line) {
  if (line.length == 0) return;
  // The trailing blanks are found first, so that the kept characters are
  // moved and upper-cased in one pass.
  int end = line.length;
  while (end > 1 && line.chars[end - 1] == ' ') --end;
  MoveDownUpperCased(line.chars, end - 1);
  line.length = static_cast<std::uint8_t>(end - 1);
}

namespace {

// SplitWords one character at a time, into slots from 1 on: for lines of
// a few characters, whose words this finds sooner than the masks below
// are set up, for lines too long for the block, and where there is no
// SSE2.
int SplitByCharacters(std::string_view line, WordList& list) {
  int count = 0;
  std::size_t pos = 0;
  while (pos < line.size()) {
    while (pos < line.size() && IsWordSeparator(line[pos])) ++pos;
    if (pos == line.size()) break;
    // Scanning stops at the separator after the 20th word.
    if (count == kMaxWords) break;
    // The word's characters are copied as they are scanned, as many as a
    // slot holds (a call per word would cost more than its few bytes);
    // the rest of a longer word is passed over.
    Word& word = list.words[count++];
    std::size_t start = pos;
    std::size_t copy_end = std::min(line.size(), start + Word::kCapacity);
    for (; pos < copy_end && !IsWordSeparator(line[pos]); ++pos) {
      word.chars[pos - start] = line[pos];
    }
    word.length = static_cast<std::uint8_t>(pos - start);
    while (pos < line.size() && !IsWordSeparator(line[pos])) ++pos;
  }
  return count;
}

#if defined(__SSE2__)
// Lines shorter than this are split one character at a time.
constexpr std::size_t kShortLine = 8;

// A line of up to 256 characters copied with 32 blanks after it, so that
// the 16-byte loads that find its word bounds and the 20-byte copies of
// its words never pass the block's end, and its last word ends at a blank.
constexpr std::size_t kBlockLine = 256;
struct PaddedLine {
  alignas(16) char bytes[kBlockLine + 32];
};

// Copies the `n` characters at `from` (at least 8, see kShortLine) to `to`
// without reading past them. Up to 32, as most lines are, in two moves of
// 16 or 8 bytes, the second ending at the end and overlapping the first,
// which spares the library call; the call for longer ones (a loop of
// 16-byte moves is compiled as rep movsq, slower than either).
static_assert(kShortLine >= 8, "CopyLine moves at least 8 bytes");
void CopyLine(char* to, const char* from, std::size_t n) {
  if (n > 32) {
    std::memcpy(to, from, n);
  } else if (n >= 16) {
    std::memcpy(to, from, 16);
    std::memcpy(to + n - 16, from + n - 16, 16);
  } else {
    std::memcpy(to, from, 8);
    std::memcpy(to + n - 8, from + n - 8, 8);
  }
}

// One bit for each of the 16 bytes at `bytes` that is a separator.
std::uint32_t SeparatorBits16(const char* bytes) {
  __m128i block = _mm_load_si128(reinterpret_cast<const __m128i*>(bytes));
  const char* set = kSeparatorChars;
  __m128i separators =
      _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8(set[0])),
                                _mm_cmpeq_epi8(block, _mm_set1_epi8(set[1]))),
                   _mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8(set[2])),
                                _mm_cmpeq_epi8(block, _mm_set1_epi8(set[3]))));
  return static_cast<std::uint32_t>(_mm_movemask_epi8(separators));
}

// One bit for each of the 32 bytes at `bytes` that is no separator.
std::uint32_t WordCharBits(const char* bytes) {
  return ~(SeparatorBits16(bytes) | SeparatorBits16(bytes + 16) << 16);
}

// The position of the lowest set bit of `bits` (which is not 0); the bit
// is cleared.
std::size_t TakeLowestBit(std::uint32_t& bits) {
  std::size_t at = static_cast<unsigned>(__builtin_ctz(bits));
  bits &= bits - 1;
  return at;
}

// Puts the word from `start` to `end` into `word`. 20 characters are
// copied whatever its length: one fixed copy costs less than one of the
// word's own length, and the padded block holds them.
void PutWord(Word& word, const char* start, const char* end) {
  std::memcpy(word.chars, start, Word::kCapacity);
  std::size_t length = static_cast<std::size_t>(end - start);
  word.length = static_cast<std::uint8_t>(
      length < Word::kCapacity ? length : Word::kCapacity);
}

// SplitWords on a line in a PaddedLine, 32 characters a round, into slots
// from 1 on. The edges are the characters that differ in kind from the
// one before: a word starts at one and ends at the next, so a round's
// edges are taken two at a time. A word still open at the end of a round
// (its last character is a word character) ends at the first edge of a
// later one. The rounds run up to the blank after the line's last
// character, reading no further than the 32 blanks after it.
int SplitPaddedLine(const PaddedLine& line, std::size_t size, WordList& list) {
  Word* word = list.words;
  Word* const last = list.words + kMaxWords;
  const char* start = line.bytes;  // of the word still open
  std::uint32_t carry = 0;         // 1 when the round before ended in a word
  for (std::size_t base = 0; base <= size; base += 32) {
    const char* round = line.bytes + base;
    std::uint32_t chars = WordCharBits(round);
    // Each character compared with the one before it, the first with the
    // last of the round before.
    std::uint32_t edges = chars ^ (chars << 1 | carry);
    bool open = carry != 0;
    carry = chars >> 31;
    if (open) {
      if (edges == 0) continue;
      PutWord(*word, start, round + TakeLowestBit(edges));
      // Scanning stops at the separator after the 20th word.
      if (++word == last) return kMaxWords;
    }
    while (edges != 0) {
      start = round + TakeLowestBit(edges);
      if (edges == 0) break;
      PutWord(*word, start, round + TakeLowestBit(edges));
      if (++word == last) return kMaxWords;
    }
  }
  return static_cast<int>(word - list.words);
}
#endif

}  // namespace

void SplitWords(std::string_view line, WordList& list) {
  // Slots above word_count are empty already: only those the last line
  // used and this one does not are cleared, at the end.
  int used_before = list.word_count;
#if defined(__SSE2__)
  if (line.size() >= kShortLine && line.size() <= kBlockLine) {
    PaddedLine padded;
    CopyLine(padded.bytes, line.data(), line.size());
    std::memset(padded.bytes + line.size(), ' ', 32);
    list.word_count = SplitPaddedLine(padded, line.size(), list);
  } else {
    list.word_count = SplitByCharacters(line, list);
  }
#else
  list.word_count = SplitByCharacters(line, list);
#endif
  for (int i = list.word_count; i < used_before; ++i)
    common::ClearText(list.words[i]);
}

std::uint8_t NumericField(std::string_view word) {
  std::optional<std::int32_t> value = common::TextToNumber(word);
  return value ? static_cast<std::uint8_t>(static_cast<std::uint32_t>(*value))
               : 0;
}

}  // namespace format
