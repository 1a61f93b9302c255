// ShortString: a length-prefixed string of fixed capacity (at most 255).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace common {

// A string of at most Capacity characters stored as a length byte and the
// characters, with no terminator. Storing a longer text keeps its first
// Capacity characters without notice.
template <std::size_t Capacity>
struct ShortString {
  static_assert(Capacity <= 255, "a length byte holds at most 255");
  static constexpr std::size_t kCapacity = Capacity;

  std::uint8_t length = 0;
  char chars[Capacity > 0 ? Capacity : 1] = {};

  std::string_view view() const { return {chars, length}; }
  bool empty() const { return length == 0; }
  // Character at 1-based position `position`, as the format rules count.
  char at(std::size_t position) const { return chars[position - 1]; }
};

// Replaces the content of `s` by the first Capacity characters of `text`.
template <std::size_t Capacity>
void AssignText(ShortString<Capacity>& s, std::string_view text) {
  std::size_t n = text.size() < Capacity ? text.size() : Capacity;
  if (n > 0) std::memmove(s.chars, text.data(), n);
  s.length = static_cast<std::uint8_t>(n);
}

// Appends as much of `text` as still fits within the capacity.
template <std::size_t Capacity>
void AppendText(ShortString<Capacity>& s, std::string_view text) {
  std::size_t room = Capacity - s.length;
  std::size_t n = text.size() < room ? text.size() : room;
  if (n > 0) std::memmove(s.chars + s.length, text.data(), n);
  s.length = static_cast<std::uint8_t>(s.length + n);
}

// Appends one character when there is room for it.
template <std::size_t Capacity>
void AppendChar(ShortString<Capacity>& s, char c) {
  if (s.length < Capacity) s.chars[s.length++] = c;
}

// Empties `s`.
template <std::size_t Capacity>
void ClearText(ShortString<Capacity>& s) {
  s.length = 0;
}

}  // namespace common
