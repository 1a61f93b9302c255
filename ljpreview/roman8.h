// The printer's Roman-8 character set: what the bytes 160 to 255 print.
// Bytes 32 to 126 are ASCII; the table comes from iconv's HP-ROMAN8.
#pragma once

#include <cstdint>

namespace ljpreview {

// Unicode code point of every byte; 0 where Roman-8 has no character
// (byte 255, and the bytes that are no printable text).
struct Roman8Table {
  char32_t code_point[256] = {};
};

// Fills the table through iconv; false when iconv has no HP-ROMAN8.
bool LoadRoman8(Roman8Table& table);

// Writes `code_point` in UTF-8 (1 to 4 bytes) at `out`; returns the end.
char* PutUtf8(char* out, char32_t code_point);

}  // namespace ljpreview
