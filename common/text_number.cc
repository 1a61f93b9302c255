#include "common/text_number.h"

namespace common {

namespace {

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The value of `text`, 1 to 9 characters of which the first is the digit
// `first`, or nothing. Such a text is a number only as decimal digits, and
// fewer than 10 cannot pass the limit, so they are summed without its test.
std::optional<std::int32_t> ShortDecimal(std::string_view text,
                                         unsigned first) {
  std::int32_t value = static_cast<std::int32_t>(first);
  for (char c : text.substr(1)) {
    unsigned digit = static_cast<unsigned char>(c) - unsigned{'0'};
    if (digit > 9) return std::nullopt;
    value = value * 10 + static_cast<std::int32_t>(digit);
  }
  return value;
}

}  // namespace

std::optional<std::int32_t> TextToNumber(std::string_view text) {
  // Most numbers read are short and start with a digit: they, and the
  // texts like them that are no number, are decided without the general
  // syntax.
  if (!text.empty() && text.size() <= 9) {
    unsigned first = static_cast<unsigned char>(text[0]) - unsigned{'0'};
    if (first <= 9) return ShortDecimal(text, first);
  }
  std::size_t pos = 0;
  while (pos < text.size() && text[pos] == ' ') ++pos;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    negative = text[pos] == '-';
    ++pos;
  }
  bool hex = pos < text.size() && text[pos] == '$';
  if (hex) ++pos;
  if (pos == text.size()) return std::nullopt;  // nothing, a sign or "$" alone

  // Accumulate in 64 bits so that the limit test cannot itself overflow.
  std::uint64_t value = 0;
  const std::uint64_t limit = hex ? 0xFFFFFFFFu : 2147483647u;
  for (; pos < text.size(); ++pos) {
    int digit =
        hex ? HexDigitValue(text[pos])
            : (text[pos] >= '0' && text[pos] <= '9' ? text[pos] - '0' : -1);
    if (digit < 0) return std::nullopt;
    value = value * (hex ? 16 : 10) + static_cast<std::uint64_t>(digit);
    if (value > limit) return std::nullopt;
  }
  std::uint32_t bits = static_cast<std::uint32_t>(value);
  if (negative) bits = 0u - bits;
  return static_cast<std::int32_t>(bits);
}

}  // namespace common
