/*
 * Builds the Roman-8 table by asking iconv for one byte at a time, and encodes code points as
 * UTF-8. ASCII is filled in directly, and a byte that iconv cannot convert is stored as 0.
 */
#include "ljpreview/roman8.h"

#include <iconv.h>

namespace ljpreview {

namespace {

// Converts one byte; 0 when iconv has no character for it.
char32_t ConvertByte(iconv_t converter, unsigned char byte) {
  char in = static_cast<char>(byte);
  unsigned char out[4] = {};
  char* in_ptr = &in;
  char* out_ptr = reinterpret_cast<char*>(out);
  std::size_t in_left = 1;
  std::size_t out_left = sizeof out;
  iconv(converter, nullptr, nullptr, nullptr, nullptr);  // initial state
  // Success takes exactly one 4-byte unit, so output that leaves room in the buffer also counts as
  // no character.
  if (iconv(converter, &in_ptr, &in_left, &out_ptr, &out_left) ==
          static_cast<std::size_t>(-1) ||
      out_left != 0) {
    return 0;
  }
  // Put together from the lowest byte up, whatever the host's byte order: C0 00 00 00 gives
  // U+00C0.
  return static_cast<char32_t>(out[0]) | (static_cast<char32_t>(out[1]) << 8) |
         (static_cast<char32_t>(out[2]) << 16) |
         (static_cast<char32_t>(out[3]) << 24);
}

}  // namespace

bool LoadRoman8(Roman8Table& table) {
  iconv_t converter = iconv_open("UTF-32LE", "HP-ROMAN8");
  if (converter == reinterpret_cast<iconv_t>(-1)) return false;
  // Clears old contents, so bytes outside both loops read as 0. When iconv_open fails, the table
  // is left untouched.
  table = Roman8Table{};
  for (int byte = 32; byte <= 126; ++byte) table.code_point[byte] = byte;
  for (int byte = 160; byte <= 255; ++byte) {
    table.code_point[byte] =
        ConvertByte(converter, static_cast<unsigned char>(byte));
  }
  iconv_close(converter);
  return true;
}

// The caller provides room for up to 4 bytes, and no terminating NUL is written. U+00E9 gives C3
// A9: 0xC0 | 3, then 0x80 | 0x29.
char* PutUtf8(char* out, char32_t c) {
  if (c < 0x80) {
    *out++ = static_cast<char>(c);
  } else if (c < 0x800) {
    *out++ = static_cast<char>(0xC0 | (c >> 6));
    *out++ = static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    *out++ = static_cast<char>(0xE0 | (c >> 12));
    *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (c & 0x3F));
  } else {
    *out++ = static_cast<char>(0xF0 | (c >> 18));
    *out++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

}  // namespace ljpreview
