// The usual body line, printed by a loop of its own: a line that the page
// layout prints as it stands (no dot line, no page's first or last line,
// no tab or other control character, nothing past the page's right edge),
// whole in the text's read buffer, copied straight into the gathered
// printer stream. The loop keeps the run's state in registers: each store
// into the stream may alias anything, and made the line-by-line path
// fetch the page, the text and the block's state again for every line.
// One search of a 128-byte window serves every line that ends in it, and
// the loop is compiled for AVX2 and for any x86-64, chosen once a call.
// The other lines that end in the window go to HandleLine in place.
#pragma once

#include "common/text_file.h"
#include "ljprint/page_layout.h"
#include "ljprint/printer.h"

namespace ljprint {

// Prints the lines from the text's position on as far as the buffer holds
// them whole and each ends within a window of its start: the plain ones
// straight into the stream, counted as HandleLine would; every other one
// (a dot line, a page's last line, a line cut at the page's edge) by
// HandleLine in place, without a return to the line-by-line path and a
// search of the line again. Stops before a line that holds a tab or
// another control character, one longer than the window, and the buffer's
// last line; nothing where the stream is not gathered.
void PrintLinesInBuffer(PageState& page, common::TextFile& text,
                        PrinterStream& printer);

// The same by the loop compiled for any x86-64 (SSE2): what
// PrintLinesInBuffer runs on processors without AVX2.
void PrintLinesInBufferBaseline(PageState& page, common::TextFile& text,
                                PrinterStream& printer);

}  // namespace ljprint
