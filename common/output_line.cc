#include "common/output_line.h"

#include <cstring>

namespace common {

namespace {

// Bytes past the capacity are dropped: no caller builds a line that long.
void PutBytes(OutputLine& line, const char* bytes, std::size_t count) {
  std::size_t room = kOutputLineCapacity - line.length;
  if (count > room) count = room;
  std::memcpy(line.bytes + line.length, bytes, count);
  line.length += count;
}

}  // namespace

void ClearOutput(OutputLine& line) { line.length = 0; }

void PutRepeated(OutputLine& line, char c, std::size_t count) {
  std::size_t room = kOutputLineCapacity - line.length;
  if (count > room) count = room;
  std::memset(line.bytes + line.length, c, count);
  line.length += count;
}

void PutText(OutputLine& line, std::string_view text, int width) {
  if (width > 0 && text.size() < static_cast<std::size_t>(width)) {
    PutRepeated(line, ' ', static_cast<std::size_t>(width) - text.size());
  }
  PutBytes(line, text.data(), text.size());
}

void PutChar(OutputLine& line, char c, int width) {
  if (width > 1) PutRepeated(line, ' ', static_cast<std::size_t>(width) - 1);
  if (line.length < kOutputLineCapacity) line.bytes[line.length++] = c;
}

namespace {

// "00" to "99": two digits per division halve the divisions.
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233"
    "34353637383940414243444546474849505152535455565758596061626364656667"
    "6869707172737475767778798081828384858687888990919293949596979899";

// Writes the decimal digits of `magnitude` so that they end at `end`;
// returns where they start. Values of 32 bits, all that the programs
// print, take the cheaper 32-bit division. Inlined: a call cost as much
// as the digits.
[[gnu::always_inline]] inline char* WriteDigits(char* end,
                                                std::uint64_t magnitude) {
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
    std::memcpy(end, kDigitPairs + 2 * (four / 100), 2);
    std::memcpy(end + 2, kDigitPairs + 2 * (four % 100), 2);
  }
  if (small >= 100) {
    std::uint32_t pair = small % 100;
    small /= 100;
    end -= 2;
    std::memcpy(end, kDigitPairs + 2 * pair, 2);
  }
  if (small >= 10) {
    end -= 2;
    std::memcpy(end, kDigitPairs + 2 * small, 2);
  } else {
    *--end = static_cast<char>('0' + small);
  }
  return end;
}

// Number of decimal digits of `value` (1 for 0).
std::size_t DigitCount(std::uint64_t value) {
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

// A number that does not fit in the line: written through PutText, which
// cuts it at the capacity. Kept out of line so that the usual case saves
// no registers for it.
[[gnu::noinline]] void PutNumberCut(OutputLine& line, std::int64_t value,
                                    std::uint64_t magnitude, std::size_t size,
                                    int width) {
  char digits[24];
  char* start = WriteDigits(digits + sizeof digits, magnitude);
  if (value < 0) *--start = '-';
  PutText(line, std::string_view(start, size), width);
}

}  // namespace

void PutNumber(OutputLine& line, std::int64_t value, int width) {
  // Work on the magnitude as unsigned so that the most negative value works.
  std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value)
                                      : static_cast<std::uint64_t>(value);
  std::size_t size = DigitCount(magnitude) + (value < 0 ? 1 : 0);
  std::size_t padding = width > 0 && size < static_cast<std::size_t>(width)
                            ? static_cast<std::size_t>(width) - size
                            : 0;
  if (line.length + padding + size > kOutputLineCapacity) {
    PutNumberCut(line, value, magnitude, size, width);
    return;
  }
  // The usual case, written in place. Blanks go 16 at a time: those past
  // the padding are overwritten by the digits or lie beyond the length.
  char* out = line.bytes + line.length;
  if (padding <= 16 && line.length + 16 <= kOutputLineCapacity) {
    std::memcpy(out, "                ", 16);
  } else {
    std::memset(out, ' ', padding);
  }
  if (value < 0) out[padding] = '-';
  WriteDigits(out + padding + size, magnitude);
  line.length += padding + size;
}

void PutLineEnd(OutputLine& line) {
  if (line.length + 2 > kOutputLineCapacity) {
    PutBytes(line, "\r\n", 2);
    return;
  }
  line.bytes[line.length] = '\r';
  line.bytes[line.length + 1] = '\n';
  line.length += 2;
}

}  // namespace common
