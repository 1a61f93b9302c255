// Plain readings of the scanner's rules, one character at a time, for the
// tests and the fuzz targets to compare the scanner and TextToNumber with
// (the key hash has its own, format/key_hash.h).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace test_support {

// Whether `c` is a comma, slash, semicolon or blank.
inline bool ModelSeparator(char c) {
  return c == ',' || c == '/' || c == ';' || c == ' ';
}

// NormaliseLine's result: the first character dropped, trailing blanks
// removed, a to z upper-cased.
inline std::string ModelNormalise(std::string_view line) {
  if (line.empty()) return {};
  std::string out(line.substr(1));
  while (!out.empty() && out.back() == ' ') out.pop_back();
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return out;
}

// SplitWords' words: the first 20 runs of non-separators, each cut to 20.
inline std::vector<std::string> ModelWords(std::string_view line) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < line.size() && words.size() < 20) {
    while (i < line.size() && ModelSeparator(line[i])) ++i;
    std::size_t start = i;
    while (i < line.size() && !ModelSeparator(line[i])) ++i;
    if (i > start) {
      words.emplace_back(
          line.substr(start, std::min<std::size_t>(i - start, 20)));
    }
  }
  return words;
}

// The value of hexadecimal digit `c`, or -1.
inline int ModelHexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// TextToNumber's value: blanks, an optional sign, then decimal digits up
// to 2147483647 or "$" and hex digits fitting in 32 bits, and nothing
// after them.
inline std::optional<std::int32_t> ModelNumber(std::string_view text) {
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
    for (++i; i < text.size() && ModelHexDigit(text[i]) >= 0; ++i, ++digits) {
      value = value * 16 + static_cast<std::uint64_t>(ModelHexDigit(text[i]));
      if (value > 0xFFFFFFFFu) return std::nullopt;
    }
  } else {
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
      value = value * 10 + static_cast<std::uint64_t>(text[i] - '0');
      if (value > 2147483647u) return std::nullopt;
    }
  }
  if (digits == 0 || i != text.size()) return std::nullopt;
  std::uint32_t bits = static_cast<std::uint32_t>(value);
  if (negative) bits = 0u - bits;
  return static_cast<std::int32_t>(bits);
}

}  // namespace test_support
