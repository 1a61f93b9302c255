#include "ljprint/plain_lines.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "common/line_stop.h"

namespace ljprint {

namespace {

// Lines shorter than this are plain after `margin` blanks: none after a
// margin past the page's edge, which cuts even the empty line; else those
// whose line end, CR LF at most, lies inside the window and that, holding
// no tab, end at the page's right edge at the latest.
std::size_t PlainLimit(std::size_t margin) {
  if (margin > kPageColumns) return 0;
  return std::min(common::kLineWindow - 2,
                  static_cast<std::size_t>(kPageColumns) + 1 - margin);
}

// The loop over the lines in the buffer, with `Candidates` as the window
// search: inlined into one copy of the loop for each kind of processor, so
// that the search keeps the loop's state in registers. One search serves
// the lines that end in its window: its bits, shifted past each line
// taken, mark the candidates from the next line's start to the window's
// end, and only when none is left is the window searched again, from
// there. The next line's end then waits for no load of the text. A line
// that is not plain but ends in the window is handed to HandleLine in
// place, the loop's state put back before and taken up again after.
template <common::WindowBits (*Candidates)(const char*),
          void (*Copy)(char*, const char*)>
[[gnu::always_inline]] inline void TakeLines(PageState& page,
                                             common::TextFile& text,
                                             PrinterStream& printer) {
  PrinterBuffer* buffer = printer.buffer;
  // The first byte of a dot line; none when every line is a body line.
  const int dot = page.dot_commands_on ? '.' : -1;
  const common::LineEndBounds bounds = common::BoundsOf(text);
  // Below this a CR LF ends a line that NextLineStart takes, and the line
  // after it starts before the buffer's last byte.
  const char* const crlf_end =
      text.buffer +
      std::min(bounds.whole_lines_end,
               bounds.filled - std::min<std::size_t>(bounds.filled, 2));
  char* const block_end = buffer->bytes + kPrinterBlockSize;
  // The loop's state in registers, as pointers: a store into the block may
  // alias anything in memory.
  const char* line = text.buffer + text.position;
  char* out = buffer->bytes + buffer->used;
  int line_count = page.line_count;
  std::uint8_t margin = page.left_margin.length;
  std::size_t limit = PlainLimit(margin);
  int counted = line_count;      // in `page`: the lines since are plain ones
  common::WindowBits ahead = 0;  // candidates from the line's start on
  for (;;) {
    // The buffer's bytes past its data let the window be read and copied
    // whole from any line in it.
    if (ahead == 0) ahead = Candidates(line);
    std::size_t length = common::FirstOfWindow(ahead);
    // A line that fills the page is left to HandleLine, which ends it.
    bool is_plain = length < limit &&
                    static_cast<unsigned char>(line[0]) != dot &&
                    line_count < kLinesPerPage - 1;
    if (!is_plain && length >= common::kLineWindow - 2) break;
    const char* stop = line + length;
    const char* next = stop + 2;
    if (stop >= crlf_end || std::memcmp(stop, "\r\n", 2) != 0) {
      std::size_t after = common::NextLineStart(
          text.buffer, bounds, static_cast<std::size_t>(stop - text.buffer));
      if (after == 0) break;
      next = text.buffer + after;
    }
    ahead >>= next - line;  // within the window: see PlainLimit
    if (is_plain) [[likely]] {
      out = PutWindowedLine<Copy>(out, margin, line, length);
      line = next;
      ++line_count;
      if (out >= block_end) {
        buffer->used = static_cast<std::size_t>(out - buffer->bytes);
        WriteBlockWhenFull(printer, kSiteBodyLine);
        out = buffer->bytes + buffer->used;
      }
      continue;
    }
    // The text past the line and everything printed so far where
    // HandleLine finds them; the buffer is not read again meanwhile, as a
    // byte follows the line.
    text.position = static_cast<std::size_t>(next - text.buffer);
    text.lines_read += static_cast<std::size_t>(line_count - counted) + 1;
    text.first_end_decides = false;
    buffer->used = static_cast<std::size_t>(out - buffer->bytes);
    if (line_count > counted) buffer->last_site = kSiteBodyLine;
    page.line_count = static_cast<std::int16_t>(line_count);
    HandleLine(page, {line, length}, printer, text);
    line = next;
    out = buffer->bytes + buffer->used;
    line_count = page.line_count;
    counted = line_count;
    margin = page.left_margin.length;
    limit = PlainLimit(margin);
  }
  if (line_count == counted) return;
  text.position = static_cast<std::size_t>(line - text.buffer);
  text.lines_read += static_cast<std::size_t>(line_count - counted);
  text.first_end_decides = false;
  buffer->used = static_cast<std::size_t>(out - buffer->bytes);
  buffer->last_site = kSiteBodyLine;
  page.line_count = static_cast<std::int16_t>(line_count);
}

[[gnu::noinline]] void TakeLinesBaseline(PageState& page,
                                         common::TextFile& text,
                                         PrinterStream& printer) {
  TakeLines<common::CandidatesInWindowBaseline, Copy32>(page, text, printer);
}

#if LINE_STOP_AVX2
[[gnu::target("avx2,bmi"), gnu::noinline]] void TakeLinesAvx2(
    PageState& page, common::TextFile& text, PrinterStream& printer) {
  TakeLines<common::CandidatesInWindowAvx2, Copy32Avx2>(page, text, printer);
}
#endif

// The loop compiled for AVX2 or for any x86-64, where the stream is
// gathered and the buffer holds the next line whole.
void TakeLinesBy(bool avx2, PageState& page, common::TextFile& text,
                 PrinterStream& printer) {
  if (printer.buffer == nullptr || page.first_page_pending ||
      !common::NextLineInBuffer(text)) {
    return;
  }
#if LINE_STOP_AVX2
  if (avx2) {
    TakeLinesAvx2(page, text, printer);
    return;
  }
#else
  static_cast<void>(avx2);
#endif
  TakeLinesBaseline(page, text, printer);
}

}  // namespace

void PrintLinesInBuffer(PageState& page, common::TextFile& text,
                        PrinterStream& printer) {
  TakeLinesBy(common::HasAvx2(), page, text, printer);
}

void PrintLinesInBufferBaseline(PageState& page, common::TextFile& text,
                                PrinterStream& printer) {
  TakeLinesBy(false, page, text, printer);
}

}  // namespace ljprint
