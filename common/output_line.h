// OutputLine: one screen or printer write assembled before it goes out,
// with the "writing with a width" rule for numbers and texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace common {

// Big enough for the longest write of either program: a 255-blank margin,
// a 255-character line and its line end.
constexpr std::size_t kOutputLineCapacity = 1024;

struct OutputLine {
  std::size_t length = 0;
  char bytes[kOutputLineCapacity];

  std::string_view view() const { return {bytes, length}; }
};

// Empties the line.
void ClearOutput(OutputLine& line);

// Appends `text` right-aligned in `width` columns (never cut).
void PutText(OutputLine& line, std::string_view text, int width = 0);

// Appends one character right-aligned in `width` columns.
void PutChar(OutputLine& line, char c, int width = 0);

// Appends `value` in decimal, "-" when negative, right-aligned in `width`.
void PutNumber(OutputLine& line, std::int64_t value, int width = 0);

// Appends `count` copies of `c`.
void PutRepeated(OutputLine& line, char c, std::size_t count);

// Appends the line end CR LF.
void PutLineEnd(OutputLine& line);

}  // namespace common
