// The usual body line, printed by a loop of its own: a line that the page
// layout prints as it stands (no dot line, no page's first or last line,
// no tab or other control character, nothing past the page's right edge),
// whole in the text's read buffer, copied straight into the gathered
// printer stream. The loop keeps the run's state in registers: each store
// into the stream may alias anything, and made the line-by-line path
// fetch the page, the text and the block's state again for every line.
// Every other line is left to HandleLine.
#pragma once

#include "common/text_file.h"
#include "ljprint/page_layout.h"
#include "ljprint/printer.h"

namespace ljprint {

// Prints the plain lines from the text's position on, up to the first
// line that is none or that the buffer does not hold whole; counts them
// as HandleLine would. Nothing where the stream is not gathered.
void PrintPlainLines(PageState& page, common::TextFile& text,
                     PrinterStream& printer);

}  // namespace ljprint
