#include "ljprint/plain_lines.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "common/line_stop.h"

namespace ljprint {

namespace {

// What the loop carries from line to line.
struct PlainRun {
  std::size_t position;  // of the next line in the text's buffer
  std::size_t used;      // bytes in the printer's block
  int line_count;        // body lines on the page
};

// The longest plain line after `margin` blanks (at most kPageColumns: a
// wider margin cuts even the empty line): one whose line end, CR LF at
// most, lies inside the window, and that, holding no tab, ends at the
// page's right edge at the latest.
std::size_t LongestPlainLine(std::size_t margin) {
  return std::min(common::kLineWindow - 3,
                  static_cast<std::size_t>(kPageColumns) - margin);
}

// The loop over the plain lines, with `Candidates` as the window search:
// inlined into one copy of the loop for each kind of processor, so that
// the search keeps the loop's state in registers. One search serves the
// lines that end in its window: its bits, shifted past each line taken,
// mark the candidates from the next line's start to the window's end,
// and only when none is left is the window searched again, from there.
// The next line's end then waits for no load of the text.
template <common::WindowBits (*Candidates)(const char*),
          void (*Copy)(char*, const char*)>
[[gnu::always_inline]] inline void TakePlainLines(PlainRun& taken,
                                                  const PageState& page,
                                                  common::TextFile& text,
                                                  PrinterStream& printer) {
  PrinterBuffer* buffer = printer.buffer;
  const std::uint8_t margin = page.left_margin.length;
  const std::size_t longest = LongestPlainLine(margin);
  // The first byte of a dot line; none when every line is a body line.
  const int dot = page.dot_commands_on ? '.' : -1;
  const common::LineEndBounds bounds = common::BoundsOf(text);
  // Below this a CR LF ends a line that NextLineStart takes, and the line
  // after it starts before the buffer's last byte.
  const char* const crlf_end =
      text.buffer +
      std::min(bounds.whole_lines_end,
               bounds.filled - std::min<std::size_t>(bounds.filled, 2));
  // The loop's state in registers, as pointers: a store into the block may
  // alias anything in memory.
  const char* line = text.buffer + taken.position;
  char* out = buffer->bytes + taken.used;
  char* const block_end = buffer->bytes + kPrinterBlockSize;
  int line_count = taken.line_count;
  common::WindowBits ahead = 0;  // candidates from the line's start on
  // A line that fills the page is left to HandleLine, which ends the page.
  while (line_count < kLinesPerPage - 1) {
    // The buffer's bytes past its data let the window be read and copied
    // whole from any line in it.
    if (ahead == 0) ahead = Candidates(line);
    std::size_t length = common::FirstOfWindow(ahead);
    if (length > longest || static_cast<unsigned char>(line[0]) == dot) break;
    const char* stop = line + length;
    const char* next = stop + 2;
    if (stop >= crlf_end || std::memcmp(stop, "\r\n", 2) != 0) {
      std::size_t after = common::NextLineStart(
          text.buffer, bounds, static_cast<std::size_t>(stop - text.buffer));
      if (after == 0) break;
      next = text.buffer + after;
    }
    ahead >>= next - line;  // within the window: see LongestPlainLine
    out = PutWindowedLine<Copy>(out, margin, line, length);
    line = next;
    ++line_count;
    if (out >= block_end) {
      buffer->used = static_cast<std::size_t>(out - buffer->bytes);
      WriteBlockWhenFull(printer, kSiteBodyLine);
      out = buffer->bytes + buffer->used;
    }
  }
  taken = {static_cast<std::size_t>(line - text.buffer),
           static_cast<std::size_t>(out - buffer->bytes), line_count};
}

[[gnu::noinline]] void TakePlainLinesBaseline(PlainRun& run,
                                              const PageState& page,
                                              common::TextFile& text,
                                              PrinterStream& printer) {
  TakePlainLines<common::CandidatesInWindowBaseline, Copy32>(run, page, text,
                                                             printer);
}

#if LINE_STOP_AVX2
[[gnu::target("avx2,bmi"), gnu::noinline]] void TakePlainLinesAvx2(
    PlainRun& run, const PageState& page, common::TextFile& text,
    PrinterStream& printer) {
  TakePlainLines<common::CandidatesInWindowAvx2, Copy32Avx2>(run, page, text,
                                                             printer);
}
#endif

}  // namespace

namespace {

// PrintPlainLines by the loop compiled for AVX2 or for any x86-64.
void PrintPlainLinesBy(bool avx2, PageState& page, common::TextFile& text,
                       PrinterStream& printer) {
  PrinterBuffer* buffer = printer.buffer;
  if (buffer == nullptr || page.first_page_pending ||
      !common::NextLineInBuffer(text)) {
    return;
  }
  if (page.left_margin.length > kPageColumns) return;
  PlainRun run{text.position, buffer->used, page.line_count};
#if LINE_STOP_AVX2
  if (avx2) {
    TakePlainLinesAvx2(run, page, text, printer);
  } else {
    TakePlainLinesBaseline(run, page, text, printer);
  }
#else
  static_cast<void>(avx2);
  TakePlainLinesBaseline(run, page, text, printer);
#endif
  if (run.position == text.position) return;
  text.position = run.position;
  text.lines_read += static_cast<std::size_t>(run.line_count - page.line_count);
  text.first_end_decides = false;
  buffer->used = run.used;
  buffer->last_site = kSiteBodyLine;
  page.line_count = static_cast<std::int16_t>(run.line_count);
}

}  // namespace

void PrintPlainLines(PageState& page, common::TextFile& text,
                     PrinterStream& printer) {
  PrintPlainLinesBy(common::HasAvx2(), page, text, printer);
}

void PrintPlainLinesBaseline(PageState& page, common::TextFile& text,
                             PrinterStream& printer) {
  PrintPlainLinesBy(false, page, text, printer);
}

}  // namespace ljprint
