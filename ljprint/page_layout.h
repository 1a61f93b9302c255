// The page layout: dot commands, page headers, the left margin and
// page breaks.
//
// A line of 3 or more characters that begins with "." is a command chosen
// by its second character alone (F, N, P, T, L; anything else is dropped);
// a line of 1 or 2 characters beginning with "." is dropped; every other
// line, the empty one included, is a body line (every line, when the dot
// commands are off). Every page begins with a
// header area of three printer lines, holds at most 75 body lines each
// indented by the left margin, and ends with a form feed. The header of the
// first page waits for the first body line, so that commands at the top of
// the text shape the first page.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/short_string.h"
#include "common/text_file.h"
#include "ljprint/printer.h"

namespace ljprint {

// Body lines on a page.
constexpr int kLinesPerPage = 75;

// Columns of HeaderFiller and Title together: the Title ends in column 126
// and a page number of up to three characters in column 129.
constexpr int kHeaderWidth = 126;

// Most characters of a ".TT" argument kept: the Title adds two blanks.
constexpr int kMaxTitleArgument = kHeaderWidth - 2;

// A line of the text, without its line end.
using InputLine = common::ShortString<255>;

// Columns of a line at 16.66 characters per inch on a Letter page (129 on
// A4): a character placed past them is not printed.
constexpr int kPageColumns = 133;

// Columns between two tab stops; the printer counts them from the page's
// left edge, not from the margin.
constexpr int kTabColumns = 8;

// Site of a body line's printer write.
constexpr common::Site kSiteBodyLine{0x0021, 0x0004};

// Lines of one kind, by number in the text (1 for its first line).
struct LineTally {
  std::int32_t count = 0;
  std::int32_t first_line = 0;  // 0 while none
};

// What of the text the printer does not print as it stands there, for the
// warnings of a command-line run; the stream is the same either way.
struct TextLosses {
  LineTally cut;      // body lines cut at the right edge of the page
  LineTally dropped;  // lines beginning with "." that are no command
  LineTally tabbed;   // body lines holding a tab
};

// The state of the page layout for the whole run.
struct PageState {
  std::int16_t page_number = 1;    // written in the header of the current page
  std::int16_t line_count = 0;     // body lines printed on the current page
  bool numbering_on = true;        // header line carries Title and number
  bool first_page_pending = true;  // no body line printed yet
  common::ShortString<kHeaderWidth> title;          // ends in column 126
  common::ShortString<kHeaderWidth> header_filler;  // 126 minus the Title's
                                                    // length
  common::ShortString<255> left_margin;  // blanks before every body line
  bool dot_commands_on = true;           // false: every line is a body line
  TextLosses losses;
};

// Sets every field to its value at the start of a run.
void ResetPageState(PageState& page);

// Prints or obeys one line of the text. `text` is the text being read, past
// this line: a page begun when it is at its end gets no header.
void HandleLine(PageState& page, std::string_view line, PrinterStream& printer,
                common::TextFile& text);

// After the last line: ends the last page unless it has just been ended.
void FinishText(PageState& page, PrinterStream& printer);

// Begins a page: the three header lines, unless the text is at its end.
void StartPage(PageState& page, PrinterStream& printer, common::TextFile& text);

// Ends the page with a form feed and begins the next one.
void EndPage(PageState& page, PrinterStream& printer, common::TextFile& text);

// A string of `count` blanks.
common::ShortString<255> MakeBlanks(std::uint8_t count);

// The last column a character of a body line fills on the page after
// `margin` blanks, as the printer moves: a character one column on,
// backspace one back (not past the edge), carriage return to the edge, tab
// to the next stop; other control characters not at all.
int LineEndColumn(int margin, std::string_view line);

// The number in a command's argument, clamped to -32768..32767; 0 when the
// argument is not a number.
std::int16_t ArgumentValue(std::string_view argument);

}  // namespace ljprint
