// TextToNumber on any text, against a plain parse of the number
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
#include "tests/support/scanner_model.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  // The texts are ShortStrings: at most 255 characters.
  std::string_view text(reinterpret_cast<const char*>(data),
                        size < 255 ? size : 255);
  std::optional<std::int32_t> got = common::TextToNumber(text);
  std::optional<std::int32_t> expected = test_support::ModelNumber(text);
  FUZZ_CHECK(got.has_value() == expected.has_value());
  if (got) FUZZ_CHECK(*got == *expected);

  std::uint8_t field = format::NumericField(text);
  FUZZ_CHECK(field == (expected ? static_cast<std::uint8_t>(*expected) : 0));

  std::int16_t argument = ljprint::ArgumentValue(text);
  std::int32_t clamped = 0;
  if (expected) {
    clamped = *expected < -32768  ? -32768
              : *expected > 32767 ? 32767
                                  : *expected;
  }
  FUZZ_CHECK(argument == clamped);
  return 0;
}
