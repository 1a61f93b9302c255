// DecimalDigitCount, WriteDecimalDigits: the decimal digits of an unsigned
// number, for the programs' output lines, mostly numbers. Inline: a call
// cost as much as the digits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace common {

// "00" to "99": two digits per division halve the divisions.
inline constexpr char kDecimalPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233"
    "34353637383940414243444546474849505152535455565758596061626364656667"
    "6869707172737475767778798081828384858687888990919293949596979899";

// The number of decimal digits of `value` (1 for 0).
inline std::size_t DecimalDigitCount(std::uint64_t value) {
  static constexpr std::uint64_t kPowersOfTen[] = {1ull,
                                                   10ull,
                                                   100ull,
                                                   1000ull,
                                                   10000ull,
                                                   100000ull,
                                                   1000000ull,
                                                   10000000ull,
                                                   100000000ull,
                                                   1000000000ull,
                                                   10000000000ull,
                                                   100000000000ull,
                                                   1000000000000ull,
                                                   10000000000000ull,
                                                   100000000000000ull,
                                                   1000000000000000ull,
                                                   10000000000000000ull,
                                                   100000000000000000ull,
                                                   1000000000000000000ull,
                                                   10000000000000000000ull};
  // log10 from the bit width (1233 / 4096 is just above log10(2)), then
  // one comparison settles the digit it may be short of.
  // (0 is counted as 1, which has the same single digit.)
  value |= 1;
  int bits = 64 - __builtin_clzll(value);
  std::size_t guess = static_cast<std::size_t>(bits * 1233 >> 12);
  return guess + (value >= kPowersOfTen[guess] ? 1 : 0);
}

// Writes the decimal digits of `magnitude` so that they end at `end`;
// returns where they start. Values of 32 bits, all that the programs
// print, take the cheaper 32-bit division.
[[gnu::always_inline]] inline char* WriteDecimalDigits(
    char* end, std::uint64_t magnitude) {
  while (magnitude > UINT32_MAX) {
    *--end = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  }
  std::uint32_t small = static_cast<std::uint32_t>(magnitude);
  // Four digits a division where there are more than four, then two.
  while (small >= 10000) {
    std::uint32_t four = small % 10000;
    small /= 10000;
    end -= 4;
    std::memcpy(end, kDecimalPairs + 2 * (four / 100), 2);
    std::memcpy(end + 2, kDecimalPairs + 2 * (four % 100), 2);
  }
  if (small >= 100) {
    std::uint32_t pair = small % 100;
    small /= 100;
    end -= 2;
    std::memcpy(end, kDecimalPairs + 2 * pair, 2);
  }
  if (small >= 10) {
    end -= 2;
    std::memcpy(end, kDecimalPairs + 2 * small, 2);
  } else {
    *--end = static_cast<char>('0' + small);
  }
  return end;
}

}  // namespace common
