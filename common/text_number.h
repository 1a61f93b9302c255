// TextToNumber: the number syntax shared by both programs.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace common {

// Converts `text` to a signed 32-bit number, or nothing when it is not one.
// Accepted: leading blanks, an optional "+" or "-", then decimal digits up to
// 2147483647 or "$" and hexadecimal digits fitting in 32 bits, and nothing
// after the digits. "-" negates in 32-bit two's complement.
std::optional<std::int32_t> TextToNumber(std::string_view text);

}  // namespace common
