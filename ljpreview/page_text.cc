/*
 * Turns a page's placed characters into UTF-8 text by way of a grid. FillGrid sizes the grid to
 * the furthest line and column used and stores one code point a cell; AppendGridLine then encodes
 * each row without its trailing blanks. The grid is refilled for each page, so only its storage
 * carries over.
 */
#include "ljpreview/page_text.h"

#include <algorithm>

namespace ljpreview {

namespace {

// Where the cell at `line`, `column` lies in `grid.cells`.
std::size_t CellAt(const TextGrid& grid, int line, int column) {
  return static_cast<std::size_t>(line) *
             static_cast<std::size_t>(grid.columns) +
         static_cast<std::size_t>(column);
}

void FillGrid(const Page& page, const SymbolSetTables& symbol_sets,
              TextGrid& grid) {
  grid.lines = 0;
  grid.columns = 0;
  // Characters at (0,3), (2,0) and (2,5) give 3 lines by 6 columns, 18 cells, the last at 2 * 6 +
  // 5 = 17.
  for (const PlacedChar& c : page.chars) {
    grid.lines = std::max(grid.lines, c.line + 1);
    grid.columns = std::max(grid.columns, c.column + 1);
  }
  grid.cells.assign(static_cast<std::size_t>(grid.lines) *
                        static_cast<std::size_t>(grid.columns),
                    0);
  // Stream order matters: a later character overwrites an earlier one in the same cell.
  for (const PlacedChar& c : page.chars) {
    char32_t shown = symbol_sets.set[c.symbol_set].code_point[c.byte];
    if (shown == 0) shown = kMissingCharacter;
    grid.cells[CellAt(grid, c.line, c.column)] = shown;
  }
}

void AppendGridLine(const TextGrid& grid, int line, std::string& out) {
  const char32_t* cells = grid.cells.data() + CellAt(grid, line, 0);
  int end = grid.columns;
  while (end > 0 && cells[end - 1] == 0) --end;
  // Written in place: at most 4 bytes a character and the line end.
  std::size_t start = out.size();
  out.resize(start + static_cast<std::size_t>(end) * 4 + 1);
  char* p = out.data() + start;
  for (int column = 0; column < end; ++column) {
    char32_t c = cells[column];
    if (c < 0x80) {
      *p++ = c == 0 ? ' ' : static_cast<char>(c);
    } else {
      p = common::PutUtf8(p, c);
    }
  }
  *p++ = '\n';
  // Cuts the worst-case size back to the bytes written; an empty row leaves just its line end.
  out.resize(static_cast<std::size_t>(p - out.data()));
}

}  // namespace

void AppendPageText(const Page& page, const SymbolSetTables& symbol_sets,
                    TextGrid& grid, std::string& out) {
  FillGrid(page, symbol_sets, grid);
  for (int line = 0; line < grid.lines; ++line) {
    AppendGridLine(grid, line, out);
  }
}

}  // namespace ljpreview
