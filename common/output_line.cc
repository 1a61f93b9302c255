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
  PutText(line, std::string_view(&c, 1), width);
}

void PutNumber(OutputLine& line, std::int64_t value, int width) {
  char digits[24];
  std::size_t pos = sizeof digits;
  // Work on the magnitude as unsigned so that the most negative value works.
  std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value)
                                      : static_cast<std::uint64_t>(value);
  do {
    digits[--pos] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) digits[--pos] = '-';
  PutText(line, std::string_view(digits + pos, sizeof digits - pos), width);
}

void PutLineEnd(OutputLine& line) { PutBytes(line, "\r\n", 2); }
