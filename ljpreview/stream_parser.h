// The printer: reads a PCL byte stream and places its characters on pages,
// by the rules of a PCL laser printer for the subset a text job uses.
//
// Text: bytes 32 to 126 and 160 to 255 (and 128 to 159 in the symbol sets
// that print them) print at the cursor in the selected symbol set, on a grid of
// HMI (points per column, set by the pitch) by VMI (points per line, set
// by the line spacing), and move it one column right. A character whose
// cell would pass the right margin (the right edge of the logical page)
// is not printed and the cursor stays. CR goes to column 0, LF one line
// down, BS one column left (not past column 0), HT to the next multiple
// of 8 columns. FF ejects the page and goes to the first line of the
// next one, keeping the column. A line feed past the bottom margin ejects
// the page the same way (perforation skip).
//
// A page is ejected only when something was printed on it (a character,
// the blank included); an FF, a reset or a paper source on an empty page
// feeds no sheet.
//
// Escape sequences: ESC E resets the printer (ejecting a marked page);
// ESC ( s # H pitch, ESC & l # D line spacing, ESC ( ID the symbol set
// (8U Roman-8 and the others of symbol_sets.h; an unknown ID selects
// Roman-8 and is counted as skipped),
// ESC ( s ... T font attributes (fixed spacing, upright, medium; height
// and typeface change nothing here), ESC & l # H paper source (ejecting a
// marked page). A parameterized sequence is ESC, a character 33-47, an
// optional group character 96-126, then values each ended by a parameter
// character: lower case continues the sequence, upper case ends it. A
// sequence cut short by the next ESC is dropped (ESC & l 0 of the restore
// is such a one). Anything else is skipped and counted; the data bytes of
// a sequence ended by W (and ESC & p # X) are skipped with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "ljpreview/page_model.h"
#include "ljpreview/symbol_sets.h"

namespace ljpreview {

// Most characters kept for one page (40 MB). A page has some 10,000
// cells, but text that overprints one line without end (lines ended by CR
// alone) would otherwise grow the page with the stream; the characters
// beyond are skipped and counted.
constexpr std::size_t kMaxPageChars = 1000000;

// Where the parser stands between two bytes.
enum class ParseState : std::uint8_t {
  kText,           // printing text
  kEscape,         // after ESC
  kParameterized,  // after ESC and a parameterized character
  kValue,          // in the values of a parameterized sequence
  kData,           // in the data bytes of a sequence
};

// What the printer skipped: how many sequences and bytes, and the first.
struct SkipTally {
  std::uint64_t count = 0;
  std::uint64_t first_offset = 0;
  std::string first_what;  // e.g. "ESC &k2G", "control byte 0x07"
};

// The escape sequence being read.
struct Sequence {
  std::uint64_t offset = 0;  // of its ESC
  char parameterized = 0;    // 33-47
  char group = 0;            // 96-126, or 0 when it has none
  char value[24] = {};       // the current value's characters
  std::uint8_t value_length = 0;
  bool value_too_long = false;
  bool unknown = false;  // holds a command outside the subset
  char bytes[32] = {};   // its first bytes after ESC, for a message
  std::uint8_t byte_count = 0;
};

// The printer's state: its settings, the cursor and the parse.
struct PrinterState {
  const Paper* paper = &kLetterPaper;
  double hmi = 7.2;         // points per column
  double vmi = 12.0;        // points per line
  double x = 0;             // cursor, from the logical page's left edge
  std::int32_t column = 0;  // x in columns of the current pitch, rounded
  double baseline = 0;      // cursor line's baseline, from the paper's top
  std::int32_t line = 0;    // lines down from the page's first line
  bool line_fixed = false;  // the first line's position is taken
  double text_bottom = 0;   // lowest point a line's cell may reach
  bool marked = false;      // something was printed on the page
  bool page_full = false;   // the page holds kMaxPageChars characters
  SymbolSet symbol_set = kRoman8;  // the selected symbol set
  bool prints_128_to_159 = false;  // and whether those bytes are text
  int pages = 0;                   // pages ejected so far
  bool ended_inside_page = false;  // the stream ended before its last FF
  std::uint64_t offset = 0;        // bytes of the stream read so far
  ParseState state = ParseState::kText;
  Sequence sequence;
  std::uint64_t data_left = 0;  // data bytes still to skip
  SkipTally skipped;
};

// Powers the printer up with `paper` loaded: the state of a reset.
void StartPrinter(PrinterState& printer, const Paper& paper);

// Reads bytes from the front of `bytes`, placing characters on `page`,
// until a page is ejected (true: `page` is complete and numbered, the
// unread rest is left in `bytes`) or `bytes` is used up (false). Clear the
// page after an ejected one before calling again.
bool ParseUntilPage(PrinterState& printer, std::string_view& bytes, Page& page);

// At the end of the stream: a sequence cut short is counted as skipped;
// true when a page with something on it is left, which the printer prints
// at the end of the job (it is then complete and numbered).
bool FinishStream(PrinterState& printer, Page& page);

}  // namespace ljpreview
