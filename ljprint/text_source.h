// The text that ljprint prints: a named file or the standard input, the
// checks made before the printer receives anything, and the loop that
// reads it through the page layout.
#pragma once

#include <optional>
#include <string_view>

#include "common/console.h"
#include "common/text_file.h"
#include "ljprint/page_layout.h"
#include "ljprint/printer.h"

namespace ljprint {

// Ends the run with exit code 1 and a one-line message naming both, before
// the printer is emptied or written, when the text (the file `name`, or
// the standard input when `name` is empty) is the printer file itself.
void RefuseTextThatIsPrinter(common::Console& console,
                             const PrinterStream& printer,
                             std::string_view name);

// Opens the text: the file `name`, or the standard input when `name` is
// empty. A text typed at the console's terminal is read in the terminal's
// own line mode with echo: Enter ends a line, Ctrl-D the text.
void OpenText(common::Console& console, common::TextFile& text,
              std::string_view name, common::Site site);

// Writes out the gathered printer stream before a line whose reading makes
// a read(2) of a text that may wait (a pipe, a terminal): the read finds
// what was printed so far on the printer, and one that fails leaves the
// printer holding what it would hold with one write(2) per printer write.
// A regular file never waits: its stream goes out in whole blocks, and
// what is gathered when its read fails is written before the failure is
// reported (ljprint's main).
void FlushBeforeRead(PrinterStream& printer, common::TextFile& text);

// Reads the next line of `text` (in place, or into `spare`), hands it to
// the page layout and returns it, valid until the next read of `text`;
// nothing, with nothing read, at the end of the text.
std::optional<std::string_view> PrintNextLine(PageState& page,
                                              common::TextFile& text,
                                              InputLine& spare,
                                              PrinterStream& printer,
                                              common::Site read_site);

// Sends every line of the open `text` through the page layout and ends its
// last page: the printer stream between the set-up and the restore.
// `spare` holds a line that cannot be read in place. The usual body lines
// and the commands go by PrintLinesInBuffer, the others one at a time by
// PrintNextLine.
void PrintText(PageState& page, common::TextFile& text, InputLine& spare,
               PrinterStream& printer, common::Site read_site);

// Puts the program's own terminal modes back once the text has been read.
void EndText(common::Console& console);

// Exit code of a print run refused by the printer program itself.
constexpr int kTextRefusedExitCode = 1;

}  // namespace ljprint
