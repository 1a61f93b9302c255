#include "ljprint/page_layout.h"

#include <cstring>

#include "common/output_line.h"
#include "common/text_number.h"

namespace ljprint {

namespace {

constexpr common::Site kSiteHeaderLine{0x0021, 0x0001};
constexpr common::Site kSiteHeaderSpace1{0x0021, 0x0002};
constexpr common::Site kSiteHeaderSpace2{0x0021, 0x0003};
constexpr common::Site kSitePageEnd{0x0021, 0x0005};
constexpr common::Site kSiteFinalFormFeed{0x0021, 0x0006};
constexpr common::Site kSiteEndTest{0x0021, 0x0007};

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kFormFeed = "\f";

// The largest page number; a page break after it keeps it, since a 16-bit
// number cannot go further without turning negative.
constexpr std::int16_t kLastPageNumber = 32767;

// A margin is a ShortString of at most 255 blanks.
constexpr int kMaxMargin = 255;

// Sets `s` to `count` blanks, in place: the commands that set a margin or
// a title come every few lines in some texts.
template <std::size_t Capacity>
void AssignBlanks(common::ShortString<Capacity>& s, std::uint8_t count) {
  std::size_t n = count < Capacity ? count : Capacity;
  std::memset(s.chars, ' ', n);
  s.length = static_cast<std::uint8_t>(n);
}

// Sets Title to `argument` (its first 124 characters) and two blanks, and
// HeaderFiller to the blanks that make both 126 columns wide.
void SetTitle(PageState& page, std::string_view argument) {
  common::AssignText(page.title, argument.substr(0, kMaxTitleArgument));
  common::AppendText(page.title, "  ");
  AssignBlanks(page.header_filler,
               static_cast<std::uint8_t>(kHeaderWidth - page.title.length));
}

// A margin below 0 is none; one above 255 blanks is 255 blanks.
void SetLeftMargin(PageState& page, std::int16_t value) {
  int blanks = value < 0 ? 0 : value > kMaxMargin ? kMaxMargin : value;
  AssignBlanks(page.left_margin, static_cast<std::uint8_t>(blanks));
}

// Counts line `line_number` in `tally`.
void CountLine(LineTally& tally, std::size_t line_number) {
  if (tally.count == 0)
    tally.first_line = static_cast<std::int32_t>(line_number);
  ++tally.count;
}

// Counts what the printer will not print as it stands of a body line.
void NoteBodyLosses(PageState& page, std::string_view line,
                    std::size_t line_number) {
  bool tabbed = std::memchr(line.data(), '\t', line.size()) != nullptr;
  if (tabbed) CountLine(page.losses.tabbed, line_number);
  // Without a tab a line moves at most one column a character.
  if (!tabbed && page.left_margin.length + line.size() <= kPageColumns) return;
  if (LineEndColumn(page.left_margin.length, line) > kPageColumns) {
    CountLine(page.losses.cut, line_number);
  }
}

// Obeys a command line (at least 3 characters, "." first). The third
// character is never looked at and the fourth is skipped whatever it is.
// Out of line, as is StartPage: the usual body line then saves no
// registers and guards no stack for them.
[[gnu::noinline]] void ObeyCommand(PageState& page, std::string_view line,
                                   PrinterStream& printer,
                                   common::TextFile& text) {
  std::string_view argument = line.size() > 4 ? line.substr(4) : "";
  switch (line[1]) {
    case 'F':
      EndPage(page, printer, text);
      break;
    case 'N':
      page.numbering_on = false;
      break;
    case 'P':
      page.numbering_on = true;
      page.page_number = ArgumentValue(argument);
      break;
    case 'T':
      page.numbering_on = true;
      SetTitle(page, argument);
      break;
    case 'L':
      SetLeftMargin(page, ArgumentValue(argument));
      break;
    default:
      CountLine(page.losses.dropped, text.lines_read);  // no command: dropped
      break;
  }
}

void PrintBodyLine(PageState& page, std::string_view line,
                   PrinterStream& printer, common::TextFile& text) {
  if (page.first_page_pending) {
    StartPage(page, printer, text);
    page.first_page_pending = false;
  }
  ++page.line_count;
  NoteBodyLosses(page, line, text.lines_read);
  WritePrinterLine(printer, page.left_margin.view(), line, kSiteBodyLine);
  if (page.line_count == kLinesPerPage) EndPage(page, printer, text);
}

}  // namespace

void ResetPageState(PageState& page) {
  page.page_number = 1;
  page.line_count = 0;
  page.numbering_on = true;
  page.first_page_pending = true;
  SetTitle(page, "PAGE");
  page.left_margin = MakeBlanks(20);
  page.dot_commands_on = true;
  page.losses = TextLosses{};
}

void HandleLine(PageState& page, std::string_view line, PrinterStream& printer,
                common::TextFile& text) {
  bool starts_with_stop =
      page.dot_commands_on && !line.empty() && line[0] == '.';
  if (starts_with_stop && line.size() >= 3) {
    ObeyCommand(page, line, printer, text);
  } else if (!starts_with_stop) {
    PrintBodyLine(page, line, printer, text);
  } else {
    // A "." with at most one character after it is dropped.
    CountLine(page.losses.dropped, text.lines_read);
  }
}

void FinishText(PageState& page, PrinterStream& printer) {
  // A line count of 75 means the last line filled the page, and EndPage
  // has written its form feed already.
  if (page.line_count < kLinesPerPage) {
    WritePrinter(printer, kFormFeed, kSiteFinalFormFeed);
  }
}

[[gnu::noinline]] void StartPage(PageState& page, PrinterStream& printer,
                                 common::TextFile& text) {
  if (common::AtEndOfText(text, kSiteEndTest)) return;
  page.line_count = 0;
  common::OutputLine header;
  if (page.numbering_on) {
    common::PutText(header, page.header_filler.view());
    common::PutText(header, page.title.view());
    common::PutNumber(header, page.page_number, 3);
  }
  common::PutLineEnd(header);
  WritePrinter(printer, header.view(), kSiteHeaderLine);
  WritePrinter(printer, kLineEnd, kSiteHeaderSpace1);
  WritePrinter(printer, kLineEnd, kSiteHeaderSpace2);
}

void EndPage(PageState& page, PrinterStream& printer, common::TextFile& text) {
  WritePrinter(printer, kFormFeed, kSitePageEnd);
  if (page.page_number < kLastPageNumber) ++page.page_number;
  StartPage(page, printer, text);
}

common::ShortString<255> MakeBlanks(std::uint8_t count) {
  common::ShortString<255> blanks;
  AssignBlanks(blanks, count);
  return blanks;
}

int LineEndColumn(int margin, std::string_view line) {
  int column = margin;
  int last = margin;
  for (char c : line) {
    unsigned char byte = static_cast<unsigned char>(c);
    if (byte >= 32 && byte != 127) {
      ++column;
      if (column > last) last = column;
    } else if (c == '\b') {
      if (column > 0) --column;
    } else if (c == '\r') {
      column = 0;
    } else if (c == '\t') {
      column = (column / kTabColumns + 1) * kTabColumns;
    }
  }
  return last;
}

std::int16_t ArgumentValue(std::string_view argument) {
  std::optional<std::int32_t> number = common::TextToNumber(argument);
  if (!number) return 0;
  if (*number < -32768) return -32768;
  if (*number > 32767) return 32767;
  return static_cast<std::int16_t>(*number);
}

}  // namespace ljprint
