#include "format/key_hash.h"

#include <cstddef>

namespace format {

namespace {

// A character's code after the mapping: capital letters as they are,
// digits as the letters A to J, every other character 26.
constexpr int MappedCode(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c;
  if (c >= '0' && c <= '9') return c + 17;
  return 26;
}

// Only the first 255 characters of a word are looked at.
constexpr std::size_t kHashedLength = 255;

// A folded word has 10 places.
constexpr std::size_t kHashPlaces = 10;

// The value of each character in each of the 10 places, its base-26 digit
// (MappedCode less 64) times 26 to the power of the place, so that a
// character costs one load and one addition.
struct HashPlaceTable {
  std::uint32_t value[kHashPlaces][256] = {};
  constexpr HashPlaceTable() {
    std::uint32_t weight = 1;
    for (std::size_t place = 0; place < kHashPlaces; ++place, weight *= 26) {
      for (int c = 0; c < 256; ++c) {
        int digit = MappedCode(static_cast<unsigned char>(c)) - 64;
        value[place][c] = static_cast<std::uint32_t>(digit) * weight;
      }
    }
  }
};
constexpr HashPlaceTable kPlaceValues;

// The value in the sum of character `c` at place `place` (0 to 9).
std::uint32_t PlaceValue(std::size_t place, char c) {
  return kPlaceValues.value[place][static_cast<unsigned char>(c)];
}

}  // namespace

std::int32_t HashKeyWord(std::string_view word) {
  std::size_t n = word.size() < kHashedLength ? word.size() : kHashedLength;
  const char* chars = word.data();
  std::uint32_t sum = 0x80000001u;

  // Words of more than 10 characters keep characters 1-6, h+7 and h+8 and
  // their last two, where h = (n - 10) div 2: places 7 to 10 are summed
  // from where they lie, and the first 6 as those of a 6-character word.
  if (n > 10) {
    std::size_t h = (n - 10) / 2;
    sum += PlaceValue(6, chars[h + 6]) + PlaceValue(7, chars[h + 7]) +
           PlaceValue(8, chars[n - 2]) + PlaceValue(9, chars[n - 1]);
    n = 6;
  }

  // The places are summed from the last, without a loop: a loop's test
  // and count would cost as much again as the sum.
  switch (n) {
    case 10:
      sum += PlaceValue(9, chars[9]);
      [[fallthrough]];
    case 9:
      sum += PlaceValue(8, chars[8]);
      [[fallthrough]];
    case 8:
      sum += PlaceValue(7, chars[7]);
      [[fallthrough]];
    case 7:
      sum += PlaceValue(6, chars[6]);
      [[fallthrough]];
    case 6:
      sum += PlaceValue(5, chars[5]);
      [[fallthrough]];
    case 5:
      sum += PlaceValue(4, chars[4]);
      [[fallthrough]];
    case 4:
      sum += PlaceValue(3, chars[3]);
      [[fallthrough]];
    case 3:
      sum += PlaceValue(2, chars[2]);
      [[fallthrough]];
    case 2:
      sum += PlaceValue(1, chars[1]);
      [[fallthrough]];
    case 1:
      sum += PlaceValue(0, chars[0]);
      [[fallthrough]];
    default:
      break;
  }
  return static_cast<std::int32_t>(sum);
}

std::int32_t HashKeyWordByRule(std::string_view word) {
  // A mapped copy of the word's first 255 characters.
  unsigned char mapped[kHashedLength];
  std::size_t n = 0;
  for (; n < word.size() && n < kHashedLength; ++n) {
    mapped[n] = static_cast<unsigned char>(
        MappedCode(static_cast<unsigned char>(word[n])));
  }

  // Folded to 10 characters: 1 to 6 stay, then h + 7, h + 8, n - 1 and n
  // (counted from 1 here, from 0 in the array).
  if (n > kHashPlaces) {
    std::size_t h = (n - 10) / 2;
    unsigned char seventh = mapped[h + 6], eighth = mapped[h + 7];
    unsigned char ninth = mapped[n - 2], tenth = mapped[n - 1];
    mapped[6] = seventh;
    mapped[7] = eighth;
    mapped[8] = ninth;
    mapped[9] = tenth;
    n = kHashPlaces;
  }

  // Summed in base 26, the first character least significant.
  std::uint32_t total = 0x80000001u;
  std::uint32_t weight = 1;
  for (std::size_t i = 0; i < n; ++i) {
    total += static_cast<std::uint32_t>(mapped[i] - 64) * weight;
    weight *= 26;
  }
  return static_cast<std::int32_t>(total);
}

}  // namespace format
