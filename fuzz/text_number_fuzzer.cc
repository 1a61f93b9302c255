// TextToNumber on any text, against a reference parse of the number
// syntax, and the two readings built on it: NumericField (the low 8 bits,
// 0 for no number) and ArgumentValue (clamped to 16 bits, 0 for no
// number).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "common/text_number.h"
#include "format/scanner.h"
#include "fuzz/fuzz_support.h"
#include "ljprint/page_layout.h"

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Blanks, an optional sign, then decimal digits up to 2147483647 or "$"
// and hex digits fitting in 32 bits, and nothing after them.
std::optional<std::int32_t> ReferenceNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  std::uint64_t value = 0;
  std::size_t digits = 0;
  if (i < text.size() && text[i] == '$') {
    for (++i; i < text.size() && HexDigit(text[i]) >= 0; ++i, ++digits) {
      value = value * 16 + static_cast<std::uint64_t>(HexDigit(text[i]));
      if (value > 0xFFFFFFFFu) return std::nullopt;
    }
  } else {
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9';
         ++i, ++digits) {
      value = value * 10 + static_cast<std::uint64_t>(text[i] - '0');
      if (value > 2147483647u) return std::nullopt;
    }
  }
  if (digits == 0 || i != text.size()) return std::nullopt;
  std::uint32_t bits = static_cast<std::uint32_t>(value);
  if (negative) bits = 0u - bits;
  return static_cast<std::int32_t>(bits);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  // The texts are ShortStrings: at most 255 characters.
  std::string_view text(reinterpret_cast<const char*>(data),
                        size < 255 ? size : 255);
  std::optional<std::int32_t> got = TextToNumber(text);
  std::optional<std::int32_t> expected = ReferenceNumber(text);
  FUZZ_CHECK(got.has_value() == expected.has_value());
  if (got) FUZZ_CHECK(*got == *expected);

  std::uint8_t field = NumericField(text);
  FUZZ_CHECK(field == (expected ? static_cast<std::uint8_t>(*expected) : 0));

  std::int16_t argument = ArgumentValue(text);
  std::int32_t clamped = 0;
  if (expected) {
    clamped = *expected < -32768 ? -32768
              : *expected > 32767 ? 32767
                                  : *expected;
  }
  FUZZ_CHECK(argument == clamped);
  return 0;
}
