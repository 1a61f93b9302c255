// The text renderer: a page as plain text, one line per printed line from
// the page's first line, each character in its column (leading blanks
// kept, trailing ones dropped). Where characters were printed over each
// other the last one shows, in the symbol set it was printed in. A byte
// with no character in its set shows as a white square (U+25A1).
#pragma once

#include <string>
#include <vector>

#include "ljpreview/page_model.h"
#include "ljpreview/symbol_sets.h"

namespace ljpreview {

// The character grid of one page; its storage is kept from page to page.
struct TextGrid {
  int lines = 0;
  int columns = 0;
  std::vector<char32_t> cells;  // lines x columns, 0 where nothing printed
};

// What a byte with no character in its set shows as.
constexpr char32_t kMissingCharacter = 0x25A1;

// Appends the text of `page` to `out` in UTF-8.
void AppendPageText(const Page& page, const SymbolSetTables& symbol_sets,
                    TextGrid& grid, std::string& out);

}  // namespace ljpreview
