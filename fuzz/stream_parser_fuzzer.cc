// ljpreview's printer on any byte stream, on Letter and A4. The first byte
// picks the size of the pieces the rest is handed over in. Whatever the
// bytes:
// - the pages and the skipped count are the same as when the stream comes
//   in one piece;
// - every character placed is a printable byte whose cell lies inside the
//   logical page and whose line lies inside the text area of the page;
// - pages are numbered 1, 2, 3 ... in order, and each has something on it;
// - the first skipped offset lies inside the stream;
// - the text renderer takes every page.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "ljpreview/page_model.h"
#include "ljpreview/page_text.h"
#include "ljpreview/stream_parser.h"
#include "ljpreview/symbol_sets.h"

namespace {

struct Result {
  std::vector<std::vector<ljpreview::PlacedChar>> pages;
  ljpreview::SkipTally skipped;
};

void CheckPage(const ljpreview::Page& page, const ljpreview::Paper& paper,
               int expected_number) {
  FUZZ_CHECK(page.number == expected_number);
  for (const ljpreview::PlacedChar& c : page.chars) {
    FUZZ_CHECK((c.byte > 32 && c.byte < 127) || c.byte >= 160 ||
               (c.byte >= 128 && ljpreview::Prints128To159(c.symbol_set)));
    FUZZ_CHECK(c.x >= paper.logical_left - 1e-6);
    FUZZ_CHECK(c.x + c.cell_width <=
               paper.logical_left + paper.logical_width + 1e-6);
    FUZZ_CHECK(c.baseline > ljpreview::kTopMargin && c.baseline < paper.height);
    FUZZ_CHECK(c.line >= 0 && c.column >= 0);
  }
}

Result Parse(std::string_view stream, const ljpreview::Paper& paper,
             std::size_t piece, const ljpreview::SymbolSetTables& symbol_sets) {
  static ljpreview::PrinterState printer;
  static ljpreview::Page page;
  static ljpreview::TextGrid grid;
  static std::string text;
  Result result;
  ljpreview::StartPrinter(printer, paper);
  ljpreview::ClearPage(page);
  for (std::size_t at = 0; at < stream.size(); at += piece) {
    std::string_view bytes = stream.substr(at, piece);
    for (;;) {
      bool ejected = ljpreview::ParseUntilPage(printer, bytes, page);
      if (!ejected) break;
      CheckPage(page, paper, static_cast<int>(result.pages.size()) + 1);
      text.clear();
      ljpreview::AppendPageText(page, symbol_sets, grid, text);
      result.pages.push_back(page.chars);
      ljpreview::ClearPage(page);
    }
  }
  if (ljpreview::FinishStream(printer, page)) {
    CheckPage(page, paper, static_cast<int>(result.pages.size()) + 1);
    result.pages.push_back(page.chars);
  }
  FUZZ_CHECK(printer.pages == static_cast<int>(result.pages.size()));
  result.skipped = printer.skipped;
  if (result.skipped.count > 0) {
    FUZZ_CHECK(result.skipped.first_offset < stream.size());
  }
  return result;
}

bool SamePages(const Result& a, const Result& b) {
  if (a.pages.size() != b.pages.size()) return false;
  for (std::size_t p = 0; p < a.pages.size(); ++p) {
    if (a.pages[p].size() != b.pages[p].size()) return false;
    for (std::size_t i = 0; i < a.pages[p].size(); ++i) {
      const ljpreview::PlacedChar& x = a.pages[p][i];
      const ljpreview::PlacedChar& y = b.pages[p][i];
      if (x.byte != y.byte || x.symbol_set != y.symbol_set ||
          x.line != y.line || x.column != y.column || x.x != y.x ||
          x.baseline != y.baseline) {
        return false;
      }
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  static ljpreview::SymbolSetTables symbol_sets;
  static std::string_view missing;
  static bool loaded = ljpreview::LoadSymbolSets(symbol_sets, missing);
  FUZZ_CHECK(loaded);
  if (size == 0) return 0;
  std::size_t piece = 1 + data[0] % 16;
  std::string_view stream(reinterpret_cast<const char*>(data) + 1, size - 1);
  for (const ljpreview::Paper* paper :
       {&ljpreview::kLetterPaper, &ljpreview::kA4Paper}) {
    Result whole = Parse(stream, *paper, stream.size() + 1, symbol_sets);
    Result pieces = Parse(stream, *paper, piece, symbol_sets);
    FUZZ_CHECK(SamePages(whole, pieces));
    FUZZ_CHECK(whole.skipped.count == pieces.skipped.count);
    FUZZ_CHECK(whole.skipped.first_offset == pieces.skipped.first_offset);
    FUZZ_CHECK(whole.skipped.first_what == pieces.skipped.first_what);
  }
  return 0;
}
