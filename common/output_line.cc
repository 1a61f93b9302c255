#include "common/output_line.h"

#include <cstring>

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
// print, take the cheaper 32-bit division.
char* WriteDigits(char* end, std::uint64_t magnitude) {
  while (magnitude > UINT32_MAX) {
    *--end = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  }
  std::uint32_t small = static_cast<std::uint32_t>(magnitude);
  while (small >= 100) {
    std::uint32_t pair = small % 100;
    small /= 100;
    end -= 2;
    end[0] = kDigitPairs[2 * pair];
    end[1] = kDigitPairs[2 * pair + 1];
  }
  if (small >= 10) {
    end -= 2;
    end[0] = kDigitPairs[2 * small];
    end[1] = kDigitPairs[2 * small + 1];
  } else {
    *--end = static_cast<char>('0' + small);
  }
  return end;
}

}  // namespace

void PutNumber(OutputLine& line, std::int64_t value, int width) {
  // Work on the magnitude as unsigned so that the most negative value works.
  std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value)
                                      : static_cast<std::uint64_t>(value);
  char digits[24];
  char* end = digits + sizeof digits;
  char* start = WriteDigits(end, magnitude);
  if (value < 0) *--start = '-';
  std::size_t size = static_cast<std::size_t>(end - start);
  std::size_t padding = width > 0 && size < static_cast<std::size_t>(width)
                            ? static_cast<std::size_t>(width) - size
                            : 0;
  if (line.length + padding + size > kOutputLineCapacity) {
    PutText(line, std::string_view(start, size), width);  // cut at the end
    return;
  }
  // The usual case, copied in place: a call per blank run or digit run
  // would cost more than the bytes.
  char* out = line.bytes + line.length;
  for (std::size_t i = 0; i < padding; ++i) *out++ = ' ';
  for (std::size_t i = 0; i < size; ++i) *out++ = start[i];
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
