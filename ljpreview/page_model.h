// The page model: the paper's geometry and the characters the printer
// placed on one page, in points (1/72 inch) from the paper's top left
// corner.
//
// Geometry of a PCL laser printer in portrait: the logical page, where the
// cursor can go, is narrower than the paper and starts a fixed offset in
// from its left edge (column 0 is the logical page's left edge); the
// printable area, where the printer can put dots, leaves 1/6 inch (50 dots
// at 300 dpi) on every edge. The reset sets a top margin of 1/2 inch and a
// text length of the page length less 1 inch, in whole lines at 6 lines per
// inch.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "ljpreview/symbol_sets.h"

namespace ljpreview {

// The geometry of one paper size, in points.
struct Paper {
  std::string_view name;
  double width = 0;  // the physical page
  double height = 0;
  double logical_left = 0;   // left edge of the logical page (column 0)
  double logical_width = 0;  // the right margin is its right edge
  double unprintable = 0;    // the edge band of the paper left blank
};

// US Letter, 8.5 x 11 inches: logical page 2400 dots wide at 75 dots in.
constexpr Paper kLetterPaper{"letter", 612.0, 792.0, 18.0, 576.0, 12.0};

// A4, 2480 x 3508 dots: logical page 2338 dots wide at 71 dots in.
constexpr Paper kA4Paper{"a4",      2480 * 0.24, 3508 * 0.24,
                         71 * 0.24, 2338 * 0.24, 12.0};

// Top margin that the reset sets.
constexpr double kTopMargin = 36.0;

// One character the printer placed: its cell's left edge, its baseline,
// the cell width (which also sizes the glyph), and the line and column it
// fell on, counted from the page's first line and the logical page's left
// edge at the pitch it was printed in.
struct PlacedChar {
  double x = 0;
  double baseline = 0;
  double cell_width = 0;
  std::int32_t line = 0;
  std::int32_t column = 0;
  std::uint8_t byte = 0;  // as the stream sent it; 32 to 126, 128 to 255
  SymbolSet symbol_set = kRoman8;  // the set it was printed in
};

// One page of the job. Its storage is kept from page to page, so memory
// depends on the fullest page, not on the number of pages.
struct Page {
  int number = 0;  // 1 for the first page the printer ejects
  std::vector<PlacedChar> chars;
};

// Looks up a paper size by its name ("letter", "a4"); nullptr if unknown.
const Paper* FindPaper(std::string_view name);

// Empties the page for the next one, keeping its storage.
void ClearPage(Page& page);

}  // namespace ljpreview
