#include "common/output_line.h"

#include <cstring>

#include "common/decimal_digits.h"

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

// A number that does not fit in the line: written through PutText, which
// cuts it at the capacity. Kept out of line so that the usual case saves
// no registers for it.
[[gnu::noinline]] void PutNumberCut(OutputLine& line, std::int64_t value,
                                    std::uint64_t magnitude, std::size_t size,
                                    int width) {
  char digits[24];
  char* start = WriteDecimalDigits(digits + sizeof digits, magnitude);
  if (value < 0) *--start = '-';
  PutText(line, std::string_view(start, size), width);
}

}  // namespace

void PutNumber(OutputLine& line, std::int64_t value, int width) {
  // Work on the magnitude as unsigned so that the most negative value works.
  std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value)
                                      : static_cast<std::uint64_t>(value);
  std::size_t size = DecimalDigitCount(magnitude) + (value < 0 ? 1 : 0);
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
  WriteDecimalDigits(out + padding + size, magnitude);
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
