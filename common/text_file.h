// Reading a text file line by line.
//
// A line ends at CR; an LF directly after the CR belongs to the line end,
// an LF anywhere else is an ordinary character. Ctrl-Z (26) ends the text.
// A line longer than the capacity of its ShortString keeps its first
// characters and the rest, up to and including its line end, is skipped.
#pragma once

#include <cstddef>
#include <string_view>

#include "common/files.h"
#include "common/short_string.h"

constexpr std::size_t kTextBufferSize = 32768;

// An open text file with its read buffer: one read(2) per buffer refill.
struct TextFile {
  FileHandle file;
  std::size_t position = 0;  // next unread byte of `buffer`
  std::size_t filled = 0;    // bytes of `buffer` holding file data
  bool exhausted = false;    // read(2) has reported the end of the file
  char buffer[kTextBufferSize];
};

// Opens the named file as text, from its start.
void OpenTextFile(TextFile& text, std::string_view name, Site site);

// Uses the standard input as the text.
void OpenStandardInputText(TextFile& text);

// True when no character is left or the next one is Ctrl-Z; consumes
// nothing (it may refill the buffer).
bool AtEndOfText(TextFile& text, Site site);

// Reads the next line into `out` (at most `capacity` characters kept) and
// returns its length; at the end of the text it gives the empty line.
std::size_t ReadTextLine(TextFile& text, char* out, std::size_t capacity,
                         Site site);

// Reads the next line into `line`.
template <std::size_t Capacity>
void ReadTextLine(TextFile& text, ShortString<Capacity>& line, Site site) {
  line.length = static_cast<std::uint8_t>(
      ReadTextLine(text, line.chars, Capacity, site));
}

// Closes the file.
void CloseTextFile(TextFile& text, Site site);
