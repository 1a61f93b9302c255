/*
 * Checks the two halves of the symbol set code: the lookup from PCL ID to number, name and
 * printable range, and the tables filled through iconv. Both tests start from an ID string, and
 * the number FindSymbolSet gives then serves as the index for everything else.
 */
#include "ljpreview/symbol_sets.h"

#include <gtest/gtest.h>

#include <string>

namespace ljpreview {

namespace {

TEST(SymbolSetsTest, EveryPclIdNamesItsCharacterSet) {
  struct Case {
    const char* id;
    const char* characters;
    bool prints_128_to_159;
  } cases[] = {
      {"8U", "roman8", false}, {"10U", "cp437", true},  {"12U", "cp850", true},
      {"17U", "cp852", true},  {"0N", "latin1", false}, {"2N", "latin2", false},
      {"9N", "latin9", false}, {"19U", "cp1252", true},
  };
  for (const Case& k : cases) {
    // 99 is no set's number (0 to 7 are), so the checks below hold only if FindSymbolSet wrote its
    // result.
    SymbolSet set = 99;
    ASSERT_TRUE(FindSymbolSet(k.id, set)) << k.id;
    EXPECT_EQ(SymbolSetCharacters(set).name, k.characters);
    EXPECT_EQ(Prints128To159(set), k.prints_128_to_159) << k.id;
  }
  SymbolSet set = 99;
  EXPECT_TRUE(FindSymbolSet("8U", set));
  EXPECT_EQ(set, kRoman8);
  // IDs are compared whole and by case: "8u" is not "8U", and the empty string matches no entry.
  for (const char* unknown : {"", "7U", "8u", "0U", "10N", "579L"}) {
    EXPECT_FALSE(FindSymbolSet(unknown, set)) << unknown;
  }
}

TEST(SymbolSetsTest, TablesHoldEverySetsCharacters) {
  static SymbolSetTables tables;
  std::string_view missing;
  ASSERT_TRUE(LoadSymbolSets(tables, missing)) << missing;
  struct Case {
    const char* id;
    int byte;
    char32_t code_point;
  } cases[] = {
      {"8U", 'A', U'A'},       {"8U", 0xA1, U'\u00C0'},  // A grave
      {"8U", 0xB3, U'\u00B0'}, {"8U", 0xC8, U'\u00E0'},  // degree, a grave
      {"8U", 0xDE, U'\u00DF'}, {"8U", 0xFE, U'\u00B1'},  // sharp s, +-
      {"8U", 0xFF, 0},                                   // no character
      {"10U", 0x80, U'Ç'},     {"10U", 0xC9, U'╔'},     {"10U", 0xFE, U'■'},
      {"12U", 0xD5, U'ı'},     {"17U", 0xA5, U'ą'},     {"0N", 0xE9, U'é'},
      {"2N", 0xB1, U'ą'},      {"9N", 0xA4, U'€'},      {"19U", 0x80, U'€'},
      {"19U", 0x81, 0},
  };
  for (const Case& k : cases) {
    SymbolSet set = kRoman8;
    ASSERT_TRUE(FindSymbolSet(k.id, set));
    // Code point 0 stands for "no character", as for 8U byte 0xFF.
    EXPECT_EQ(tables.set[set].code_point[k.byte], k.code_point)
        << k.id << " " << k.byte;
  }
}

}  // namespace

}  // namespace ljpreview
