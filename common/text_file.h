// Reading a text file line by line.
//
// A line ends at CR; an LF directly after the CR belongs to the line end,
// an LF anywhere else is an ordinary character, unless the file was marked
// `lf_ends_line` (Linux text): then such a lone LF ends the line as well.
// A text read with LineEnds::kAuto is marked so by its first line end when
// that is a lone LF. Ctrl-Z (26) ends the text.
// A line longer than the capacity of its ShortString keeps its first
// characters and the rest, up to and including its line end, is skipped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/files.h"
#include "common/line_stop.h"
#include "common/short_string.h"

namespace common {

// A read(2) costs about a microsecond whatever its size up to here, and
// the buffer stays in the processor's second-level cache: 128 KiB reads
// took a long source's reading and scanning from 7.8 to 6.9 ms (32 KiB).
constexpr std::size_t kTextBufferSize = 131072;

// How the lone line feeds of a text are read.
enum class LineEnds : std::uint8_t {
  kAuto,  // the first line end decides: a lone LF makes it kLf, else kDos
  kDos,   // CR or CR LF end a line; a lone LF is a character of the line
  kLf,    // a lone LF ends a line as well (Linux text)
};

// An open text file with its read buffer: one read(2) per buffer refill.
struct TextFile {
  FileHandle file;
  std::size_t position = 0;   // next unread byte of `buffer`
  std::size_t filled = 0;     // bytes of `buffer` holding file data
  bool exhausted = false;     // read(2) has reported the end of the file
  bool lf_ends_line = false;  // a lone LF ends a line (set before reading)
  // LineEnds::kAuto before the first line end: a lone LF sets
  // `lf_ends_line`, a CR leaves it off.
  bool first_end_decides = false;
  std::size_t lines_read = 0;  // lines handed out so far, counting from 1
  // Number of the first line that held a lone LF as an ordinary character
  // (only when `lf_ends_line` is off), 0 while there is none.
  std::size_t first_lone_lf_line = 0;
  // Just past the last line end in `buffer` whose line is whole in it, for
  // NextLineInBuffer; 0 while not looked for since the last read(2).
  std::size_t whole_lines_end = 0;
  // The data of each read(2), then kLineWindow bytes that are never data,
  // so that a line in the buffer may be searched and copied a whole window
  // at a time from its start.
  char buffer[kTextBufferSize + kLineWindow];
};

// Opens the named file as text, from its start, with DOS line ends.
void OpenTextFile(TextFile& text, std::string_view name, Site site);

// Uses the standard input as the text, with DOS line ends.
void OpenStandardInputText(TextFile& text);

// Reads `text`, opened and not yet read, by `ends`. A text already marked
// `lf_ends_line` (a terminal's) stays so.
void UseLineEnds(TextFile& text, LineEnds ends);

// The character that ends a text: Ctrl-Z.
constexpr char kEndOfText = 26;

// AtEndOfText for a buffer read to its end: refills it first.
bool AtEndOfBuffer(TextFile& text, Site site);

// True when no character is left or the next one is Ctrl-Z; consumes
// nothing (it may refill the buffer). Inline: it is asked before every
// line, and an unread byte in the buffer decides it at once.
inline bool AtEndOfText(TextFile& text, Site site) {
  if (text.position < text.filled) {
    return text.buffer[text.position] == kEndOfText;
  }
  return AtEndOfBuffer(text, site);
}

// Whether the buffer holds the whole of the next line with its line end,
// so that reading it (and asking for the end of the text before it) makes
// no read(2). A CR in the buffer's last byte is not enough: the LF of a
// CR LF may follow in the next block. The buffer's last line end is looked
// for once per block.
bool NextLineInBuffer(TextFile& text);

// Reads the next line into `out` (at most `capacity` characters kept) and
// returns its length; at the end of the text it gives the empty line.
std::size_t ReadTextLine(TextFile& text, char* out, std::size_t capacity,
                         Site site);

// Reads the next line into `line`.
template <std::size_t Capacity>
void ReadTextLine(TextFile& text, ShortString<Capacity>& line, Site site) {
  line.length =
      static_cast<std::uint8_t>(ReadTextLine(text, line.chars, Capacity, site));
}

// Where a text's buffer stands for NextLineStart: its fields that decide,
// which a loop may keep in registers while it stores into other memory.
struct LineEndBounds {
  std::size_t whole_lines_end;
  std::size_t filled;
  bool lf_ends_line;
};

inline LineEndBounds BoundsOf(const TextFile& text) {
  return {text.whole_lines_end, text.filled, text.lf_ends_line};
}

// Where the line whose line end begins at `stop` (an offset in `buffer`)
// is followed by the next one, when it can be taken in place: it is whole
// in the buffer (before `whole_lines_end`), ended by a CR, a CR LF or, in
// Linux text, an LF, and a byte follows it (so that asking for the end of
// the text makes no read(2) while it is in use). 0 for any other line.
inline std::size_t NextLineStart(const char* buffer, LineEndBounds bounds,
                                 std::size_t stop) {
  if (stop >= bounds.whole_lines_end) return 0;
  std::size_t after = stop + 1;
  if (buffer[stop] == '\r') {
    // A branch, not an addition of the comparison: where the next line
    // begins then waits for no load of the text.
    if (buffer[after] == '\n') [[likely]] {
      ++after;
    }
  } else if (buffer[stop] != '\n' || !bounds.lf_ends_line) {
    // Ctrl-Z, a lone LF of DOS text and the decision by the first line
    // end are left to ReadTextLine.
    return 0;
  }
  return after == bounds.filled ? 0 : after;
}

// The same in `text`'s buffer.
inline std::size_t NextLineStart(const TextFile& text, std::size_t stop) {
  return NextLineStart(text.buffer, BoundsOf(text), stop);
}

// Takes the next line in place where NextLineStart finds where it is
// followed: `line` then views its first `capacity` characters in the
// buffer, valid until the next read. False, with nothing consumed, for
// any other line.
bool TakeLineInBuffer(TextFile& text, std::size_t capacity,
                      std::string_view& line);

// Reads the next line as ReadTextLine does, without copying it where
// TakeLineInBuffer can take it; otherwise it is read into `spare`. The
// view is valid until the next read of `text`.
template <std::size_t Capacity>
std::string_view ReadTextLineView(TextFile& text, ShortString<Capacity>& spare,
                                  Site site) {
  std::string_view line;
  if (TakeLineInBuffer(text, Capacity, line)) return line;
  ReadTextLine(text, spare, site);
  return spare.view();
}

// Closes the file.
void CloseTextFile(TextFile& text, Site site);

}  // namespace common
