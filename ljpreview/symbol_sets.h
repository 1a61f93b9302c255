// The printer's symbol sets: the characters a byte of text prints in each
// set the printer has, and which bytes are text at all.
//
// A stream selects a set by ESC "(" and its PCL ID (8U Roman-8, 10U PC-8,
// 12U PC-850, 17U PC-852, 0N Latin 1, 2N Latin 2, 9N Latin 9, 19U Windows
// Latin 1); a reset selects Roman-8. Bytes 32 to 126 print ASCII in every
// set and 160 to 255 the set's upper half; 128 to 159 print in the PC sets
// and Windows Latin 1 and are control codes in the others. The characters
// come from iconv's tables of the same sets.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/character_sets.h"

namespace ljpreview {

// A symbol set, by its number here: 0 is Roman-8, the set of a reset.
using SymbolSet = std::uint8_t;
constexpr SymbolSet kRoman8 = 0;
constexpr int kSymbolSetCount = 8;

// The set of PCL ID `id` ("10U"); false when the printer has none.
bool FindSymbolSet(std::string_view id, SymbolSet& set);

// The character set that `set` prints.
const common::CharacterSet& SymbolSetCharacters(SymbolSet set);

// Whether bytes 128 to 159 print in `set`.
bool Prints128To159(SymbolSet set);

// Unicode code point of every byte in every set; 0 where a set has no
// character (Roman-8's byte 255, Windows Latin 1's 129).
struct SymbolSetTables {
  common::ByteTable set[kSymbolSetCount];
};

// Fills the tables through iconv; false when iconv lacks a set, whose
// iconv name is then `missing`.
bool LoadSymbolSets(SymbolSetTables& tables, std::string_view& missing);

}  // namespace ljpreview
