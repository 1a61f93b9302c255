#include "ljpreview/symbol_sets.h"

namespace ljpreview {

namespace {

// A symbol set of the printer: its PCL ID and whether bytes 128 to 159
// print in it (PCL's sets of the PC code pages and of Windows print every
// byte from 128 up; the ISO sets and Roman-8 keep 128 to 159 as controls).
struct PrinterSymbolSet {
  std::string_view id;
  bool prints_128_to_159;
};

constexpr PrinterSymbolSet kPrinterSets[kSymbolSetCount] = {
    {"8U", false}, {"10U", true}, {"12U", true}, {"17U", true},
    {"0N", false}, {"2N", false}, {"9N", false}, {"19U", true},
};

}  // namespace

bool FindSymbolSet(std::string_view id, SymbolSet& set) {
  for (int i = 0; i < kSymbolSetCount; ++i) {
    if (kPrinterSets[i].id == id) {
      set = static_cast<SymbolSet>(i);
      return true;
    }
  }
  return false;
}

const common::CharacterSet& SymbolSetCharacters(SymbolSet set) {
  return *common::FindSymbolSet(kPrinterSets[set].id);
}

bool Prints128To159(SymbolSet set) {
  return kPrinterSets[set].prints_128_to_159;
}

bool LoadSymbolSets(SymbolSetTables& tables, std::string_view& missing) {
  for (int i = 0; i < kSymbolSetCount; ++i) {
    const common::CharacterSet& set =
        SymbolSetCharacters(static_cast<SymbolSet>(i));
    if (!common::LoadByteTable(set, tables.set[i])) {
      missing = set.iconv_name;
      return false;
    }
  }
  return true;
}

}  // namespace ljpreview
