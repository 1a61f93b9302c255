// The printer's main flow and page layout on any text, read by the text
// reader as the program reads it. Whatever the text says:
// - the printer stream begins with the 16 bytes of PrinterSetup and ends
//   with the 29 bytes of PrinterRestore;
// - the PageState stays within its limits: Title at most 126 characters,
//   HeaderFiller and Title together exactly 126, blanks only in the
//   filler and the margin, LineCount 0 to 75;
// - the form feeds of the stream equal those the rules call for: one per
//   page break (a ".FF" command or a full page) plus the one of
//   FinishText unless the last page was just ended, plus PrinterRestore's;
// - the stream gathered in blocks (the command line's, whose usual body
//   lines take a loop of their own) is the same stream, and the counts of
//   lines the printer loses are the same.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/text_file.h"
#include "fuzz/fuzz_support.h"
#include "ljprint/page_layout.h"
#include "ljprint/printer.h"
#include "ljprint/printer_codes.h"
#include "ljprint/text_source.h"

namespace {

constexpr common::Site kSite{0x7F00, 0x0002};

struct Fixture {
  ljprint::PrinterStream printer;
  ljprint::PageState page;
  common::TextFile text;
  ljprint::InputLine line;
  ljprint::PrinterStream gathered;  // the same text, gathered in `block`
  ljprint::PageState gathered_page;
  ljprint::PrinterBuffer block;
};

Fixture& TheFixture() {
  static Fixture* fixture = [] {
    EnterFuzzDirectory();
    auto* f = new Fixture;
    f->printer.fd = memfd_create("printer", 0);
    FUZZ_CHECK(f->printer.fd >= 0);
    f->gathered.fd = memfd_create("gathered", 0);
    FUZZ_CHECK(f->gathered.fd >= 0);
    return f;
  }();
  return *fixture;
}

bool AllBlanks(std::string_view s) {
  return s.find_first_not_of(' ') == std::string_view::npos;
}

void CheckPageState(const ljprint::PageState& page) {
  FUZZ_CHECK(page.title.length <= ljprint::kHeaderWidth);
  FUZZ_CHECK(page.title.length >= 2);
  FUZZ_CHECK(page.title.view().substr(page.title.length - 2) == "  ");
  FUZZ_CHECK(page.header_filler.length + page.title.length ==
             ljprint::kHeaderWidth);
  FUZZ_CHECK(AllBlanks(page.header_filler.view()));
  FUZZ_CHECK(AllBlanks(page.left_margin.view()));
  FUZZ_CHECK(page.line_count >= 0 && page.line_count <= ljprint::kLinesPerPage);
}

bool SameTally(const ljprint::LineTally& a, const ljprint::LineTally& b) {
  return a.count == b.count && a.first_line == b.first_line;
}

// Prints the text again, as the command line does into a file: gathered
// in blocks, by PrintText.
void PrintGathered(Fixture& f) {
  FUZZ_CHECK(ftruncate(f.gathered.fd, 0) == 0);
  FUZZ_CHECK(lseek(f.gathered.fd, 0, SEEK_SET) == 0);
  f.gathered.buffer = nullptr;
  ljprint::GatherPrinterStream(f.gathered, f.block);
  FUZZ_CHECK(f.gathered.buffer != nullptr);
  ljprint::SendPrinterSetup(f.gathered);
  ljprint::ResetPageState(f.gathered_page);
  common::OpenTextFile(f.text, "TEXT.TXT", kSite);
  ljprint::PrintText(f.gathered_page, f.text, f.line, f.gathered, kSite);
  common::CloseTextFile(f.text, kSite);
  ljprint::SendPrinterRestore(f.gathered);
  ljprint::FlushPrinter(f.gathered);
}

std::string PrinterBytes(int fd) {
  std::string bytes;
  char buffer[65536];
  off_t at = 0;
  for (;;) {
    ssize_t n = pread(fd, buffer, sizeof buffer, at);
    if (n <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
    at += n;
  }
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  Fixture& f = TheFixture();
  PutFile("TEXT.TXT", std::string(reinterpret_cast<const char*>(data), size));
  FUZZ_CHECK(ftruncate(f.printer.fd, 0) == 0);
  FUZZ_CHECK(lseek(f.printer.fd, 0, SEEK_SET) == 0);

  // Form feeds the text itself carries in body lines go out unchanged.
  std::size_t expected_feeds = 0;
  // A title may carry form feeds into every header: the count is then
  // not checked.
  bool feeds_in_title = false;
  ljprint::SendPrinterSetup(f.printer);
  ljprint::ResetPageState(f.page);
  CheckPageState(f.page);
  common::OpenTextFile(f.text, "TEXT.TXT", kSite);
  for (;;) {
    std::int16_t lines_before = f.page.line_count;
    std::optional<std::string_view> printed =
        ljprint::PrintNextLine(f.page, f.text, f.line, f.printer, kSite);
    if (!printed) break;
    std::string_view line = *printed;
    bool command = line.size() >= 3 && line[0] == '.';
    bool dropped = line.size() >= 1 && line.size() <= 2 && line[0] == '.';
    CheckPageState(f.page);
    if (command) {
      if (line[1] == 'F') ++expected_feeds;
      if (line[1] == 'T' && line.find('\f') != std::string_view::npos) {
        feeds_in_title = true;
      }
    } else if (!dropped) {
      for (char c : line) expected_feeds += c == '\f';
      // A body line that fills the page ends it.
      if (lines_before == ljprint::kLinesPerPage - 1 ||
          (lines_before == ljprint::kLinesPerPage &&
           f.page.line_count == ljprint::kLinesPerPage)) {
        ++expected_feeds;
      }
    }
  }
  if (f.page.line_count < ljprint::kLinesPerPage) ++expected_feeds;
  ljprint::FinishText(f.page, f.printer);
  common::CloseTextFile(f.text, kSite);
  ljprint::SendPrinterRestore(f.printer);
  ++expected_feeds;  // PrinterRestore's own

  std::string out = PrinterBytes(f.printer.fd);
  std::string setup = std::string(ljprint::kPrinterReset) +
                      std::string(ljprint::kCondensedPitch) +
                      std::string(ljprint::kEightLinesPerInch);
  FUZZ_CHECK(setup.size() == 16 && ljprint::kPrinterRestore.size() == 29);
  FUZZ_CHECK(out.size() >= 16 + 29);
  FUZZ_CHECK(out.compare(0, 16, setup) == 0);
  FUZZ_CHECK(out.compare(out.size() - 29, 29, ljprint::kPrinterRestore) == 0);
  std::size_t feeds = 0;
  for (char c : out) feeds += c == '\f';
  if (!feeds_in_title) FUZZ_CHECK(feeds == expected_feeds);

  PrintGathered(f);
  FUZZ_CHECK(PrinterBytes(f.gathered.fd) == out);
  const ljprint::TextLosses& direct = f.page.losses;
  const ljprint::TextLosses& gathered = f.gathered_page.losses;
  FUZZ_CHECK(SameTally(gathered.cut, direct.cut));
  FUZZ_CHECK(SameTally(gathered.dropped, direct.dropped));
  FUZZ_CHECK(SameTally(gathered.tabbed, direct.tabbed));
  FUZZ_CHECK(f.gathered_page.line_count == f.page.line_count);
  return 0;
}
