#include "ljprint/plain_lines.h"

#include <algorithm>
#include <cstddef>

#include "common/line_stop.h"

namespace ljprint {

namespace {

// What the loop carries from line to line.
struct PlainRun {
  std::size_t position;    // of the next line in the text's buffer
  std::size_t used;        // bytes in the printer's block
  int line_count;          // body lines on the page
  std::size_t lines_read;  // of the text
};

// The longest plain line after `margin` blanks (at most kPageColumns: a
// wider margin cuts even the empty line): one that ends inside the window
// and, holding no tab, at the page's right edge at the latest.
std::size_t LongestPlainLine(std::size_t margin) {
  return std::min(common::kLineWindow - 1,
                  static_cast<std::size_t>(kPageColumns) - margin);
}

}  // namespace

void PrintPlainLines(PageState& page, common::TextFile& text,
                     PrinterStream& printer) {
  PrinterBuffer* buffer = printer.buffer;
  if (buffer == nullptr || page.first_page_pending ||
      !common::NextLineInBuffer(text)) {
    return;
  }
  const std::uint8_t margin = page.left_margin.length;
  if (margin > kPageColumns) return;
  const std::size_t longest = LongestPlainLine(margin);
  const bool dot_commands_on = page.dot_commands_on;
  PlainRun run{text.position, buffer->used, page.line_count, text.lines_read};
  // A line that fills the page is left to HandleLine, which ends the page.
  while (run.line_count < kLinesPerPage - 1) {
    // The buffer's bytes past its data let the window be read and copied
    // whole from any line in it.
    const char* line = text.buffer + run.position;
    std::size_t length = common::FirstCandidateInWindow(line);
    if (length > longest || (dot_commands_on && line[0] == '.')) break;
    std::size_t next = common::NextLineStart(text, run.position + length);
    if (next == 0) break;
    run.used = static_cast<std::size_t>(
        PutWindowedLine(buffer->bytes + run.used, margin, line, length) -
        buffer->bytes);
    run.position = next;
    ++run.line_count;
    ++run.lines_read;
    if (run.used >= kPrinterBlockSize) {
      buffer->used = run.used;
      WriteBlockWhenFull(printer, kSiteBodyLine);
      run.used = buffer->used;
    }
  }
  if (run.position == text.position) return;
  text.position = run.position;
  text.lines_read = run.lines_read;
  text.first_end_decides = false;
  buffer->used = run.used;
  buffer->last_site = kSiteBodyLine;
  page.line_count = static_cast<std::int16_t>(run.line_count);
}

}  // namespace ljprint
