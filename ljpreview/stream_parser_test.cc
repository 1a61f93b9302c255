// The printer's rules on streams of the subset and beyond it: the grid, the
// page geometry, the page breaks, the sequences and what is skipped.
#include "ljpreview/stream_parser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ljprint/printer_codes.h"
#include "tests/support/preview_support.h"

namespace ljpreview {

namespace {

// What ljprint sends before and after a text.
const std::string kSetup = std::string(ljprint::kPrinterReset) +
                           std::string(ljprint::kCondensedPitch) +
                           std::string(ljprint::kEightLinesPerInch);
const std::string kRestore(ljprint::kPrinterRestore);

// Width of one condensed column in points, about 4.3217. The parser divides 72 by the pitch value
// in the same way, which lets the cell width be checked to 1e-12.
constexpr double kCondensedCell = 72 / 16.66;

// The pages in the order they were ejected, and the printer as the stream left it. The printer
// keeps a pointer to the paper given to Parse, so that paper must outlive this result.
struct Parsed {
  std::vector<Page> pages;
  PrinterState printer;
};

// Parses `stream` handed over in pieces of `piece` bytes (0: all at once).
Parsed Parse(const std::string& stream, const Paper& paper = kLetterPaper,
             std::size_t piece = 0) {
  Parsed parsed;
  StartPrinter(parsed.printer, paper);
  Page page;
  // An empty stream makes the step 0, which does no harm because the loop below then never runs.
  std::size_t step = piece == 0 ? stream.size() : piece;
  for (std::size_t at = 0; at < stream.size(); at += step) {
    // substr shortens the last piece when fewer than `step` bytes are left.
    std::string_view bytes = std::string_view(stream).substr(at, step);
    // One piece can end several pages: a true result leaves the unread rest in `bytes`, so the
    // call repeats until the piece is used up. `page` lives outside both loops because a page may
    // begin in one piece and end in a later one.
    while (ParseUntilPage(parsed.printer, bytes, page)) {
      parsed.pages.push_back(page);
      // Must follow the copy into `pages`. Without it the next page would begin with this page's
      // characters, which would also count towards kMaxPageChars.
      ClearPage(page);
    }
  }
  // Picks up a page that was printed on but not ejected by the stream itself.
  if (FinishStream(parsed.printer, page)) parsed.pages.push_back(page);
  return parsed;
}

// The characters of a page as "line:column:char" items.
std::vector<std::string> Cells(const Page& page) {
  // Line and column count from 0, so "3:4:F" is an F on the fourth line in the fifth column.
  // Blanks do not appear, since the parser moves the cursor for them without placing a character.
  std::vector<std::string> cells;
  for (const PlacedChar& c : page.chars) {
    cells.push_back(std::to_string(c.line) + ":" + std::to_string(c.column) +
                    ":" + std::string(1, static_cast<char>(c.byte)));
  }
  return cells;
}

TEST(StreamParserTest, WorkedExamplePlacesEveryCharacterOnTheCondensedGrid) {
  Parsed parsed = Parse(test_support::JobStream(test_support::ExampleText()));
  ASSERT_EQ(parsed.pages.size(), 3u);
  // Shows that the set-up and restore sequences around the text are all within the subset.
  EXPECT_EQ(parsed.printer.skipped.count, 0u);
  EXPECT_FALSE(parsed.printer.ended_inside_page);
  for (const Page& page : parsed.pages) {
    for (const PlacedChar& c : page.chars) {
      // The parser reaches x by adding one cell at a time, while this multiplies, so the two may
      // differ by rounding. Column 118 lies near 18 + 509.96 = 527.96 points.
      EXPECT_NEAR(c.x, 18 + c.column * kCondensedCell, 1e-9);
      EXPECT_NEAR(c.baseline, 36 + 0.75 * 9 + 9 * c.line, 1e-9);
      EXPECT_NEAR(c.cell_width, kCondensedCell, 1e-12);
    }
  }
  // Page 1: "Report" ends in column 126 (index 125), the number in 129.
  std::vector<std::string> first = Cells(parsed.pages[0]);
  ASSERT_EQ(first.size(), 6u + 1 + 9);
  EXPECT_EQ(first[0], "0:118:R");
  EXPECT_EQ(first[5], "0:123:t");
  EXPECT_EQ(first[6], "0:128:1");
  EXPECT_EQ(first[7], "3:4:F");
  EXPECT_EQ(Cells(parsed.pages[1])[6], "0:128:8");
  EXPECT_EQ(Cells(parsed.pages[2])[0], "3:4:T");  // .NP: no header line
  EXPECT_EQ(parsed.pages[2].number, 3);
}

TEST(StreamParserTest,
     PowerUpGridIsTenPitchSixLinesAndTheRestoreKeepsTheLineSpacing) {
  // No set-up is sent, so the power-up settings apply: cells of 72 / 10 = 7.2 points and baselines
  // at 45 and 57.
  Parsed before = Parse("ab\r\nc\f");
  ASSERT_EQ(before.pages.size(), 1u);
  const std::vector<PlacedChar>& c = before.pages[0].chars;
  ASSERT_EQ(c.size(), 3u);
  EXPECT_NEAR(c[1].x - c[0].x, 7.2, 1e-9);
  EXPECT_NEAR(c[0].baseline, 36 + 9, 1e-9);  // 3/4 of 12 points
  EXPECT_NEAR(c[2].baseline - c[0].baseline, 12, 1e-9);

  // After the restore: 10 pitch, still 8 lines per inch.
  Parsed after = Parse(kSetup + "x\r\n" + kRestore + "ab\r\ncd\f");
  // The restore ejects the page that holds the x, so "ab" and "cd" are alone on the second page,
  // with baselines at 42.75 and 51.75.
  ASSERT_EQ(after.pages.size(), 2u);
  const std::vector<PlacedChar>& d = after.pages[1].chars;
  ASSERT_EQ(d.size(), 4u);
  EXPECT_NEAR(d[1].x - d[0].x, 7.2, 1e-9);
  EXPECT_NEAR(d[0].baseline, 36 + 0.75 * 9, 1e-9);
  EXPECT_NEAR(d[2].baseline - d[0].baseline, 9, 1e-9);
  EXPECT_EQ(after.printer.skipped.count, 0u);
}

TEST(StreamParserTest, LineOfCharactersIsCutAtTheRightMarginOfTheLogicalPage) {
  struct Case {
    const Paper* paper;
    std::size_t columns;
    double left;
  } cases[] = {{&kLetterPaper, test_support::kLetterColumns, 18.0},
               {&kA4Paper, test_support::kA4Columns, 71 * 0.24}};
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.paper->name));
    Parsed parsed = Parse(
        kSetup + std::string(255, 'x') + "\r\nyz\r\n" + kRestore, *k.paper);
    ASSERT_EQ(parsed.pages.size(), 1u);
    const std::vector<PlacedChar>& c = parsed.pages[0].chars;
    // The 255 x's are more than either paper holds. Those past the margin are dropped, not wrapped
    // to a new line; the 2 added here are y and z.
    ASSERT_EQ(c.size(), k.columns + 2);
    EXPECT_NEAR(c[0].x, k.left, 1e-9);
    // The whole cell, not just its left edge, has to fit inside the logical page.
    EXPECT_LE(c[k.columns - 1].x + kCondensedCell,
              k.paper->logical_left + k.paper->logical_width);
    EXPECT_EQ(c[k.columns].byte, 'y');  // the next line starts in column 0
    EXPECT_EQ(c[k.columns].column, 0);
  }
}

// The cases turn on `marked`, which printing sets and an eject clears. In "\f\fa\f" the first two
// form feeds find the page unmarked and give nothing, and the third ejects the a. Blanks set the
// mark although no character is placed for them.
TEST(StreamParserTest, PageIsEjectedOnlyWithSomethingPrintedOnIt) {
  struct Case {
    const char* name;
    std::string stream;
    std::size_t pages;
  } cases[] = {
      {"the restore's form feed after the last page's",
       kSetup + "a\r\n\f" + kRestore, 1},
      {"a form feed before anything", kSetup + "\f\fa\f" + kRestore, 1},
      {"line ends only", kSetup + "\r\n\r\n\f" + kRestore, 0},
      {"a blank marks the page", kSetup + "   \r\n\f" + kRestore, 1},
      {"set-up and restore alone", kSetup + kRestore, 0},
      {"reset ejects a marked page",
       "a\x1b"
       "Eb\f",
       2},
      {"paper source ejects a marked page", "a\x1b&l1Hb\x1b&l1H\f", 2},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Parsed parsed = Parse(k.stream);
    EXPECT_EQ(parsed.pages.size(), k.pages);
    EXPECT_EQ(parsed.printer.skipped.count, 0u);
    // FinishStream takes this flag from `marked` before its own eject, so it is false when the
    // stream has already ejected its last printed page.
    EXPECT_FALSE(parsed.printer.ended_inside_page);
  }
}

TEST(StreamParserTest, PageLeftWithoutFormFeedIsPrintedAtTheEnd) {
  // The line feed moves down without ejecting, so the page is still marked when the stream ends.
  Parsed parsed = Parse(kSetup + "abc\r\n");
  ASSERT_EQ(parsed.pages.size(), 1u);
  EXPECT_TRUE(parsed.printer.ended_inside_page);
  EXPECT_EQ(parsed.pages[0].chars.size(), 3u);
}

TEST(StreamParserTest, LineFeedPastTheBottomMarginStartsANewPage) {
  // Letter: 10 inches of text, 80 lines at 8 lines per inch; A4: 64 lines
  // at 6 lines per inch, 768 points, 85 lines at 8.
  struct Case {
    const Paper* paper;
    int lines;
  } cases[] = {{&kLetterPaper, 80}, {&kA4Paper, 85}};
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.paper->name));
    std::string stream = kSetup;
    // Writes one line more than fits. On Letter the text ends at 36 + 720 = 756 points. From line
    // index 78, baseline 744.75, a line feed reaches 744.75 + 11.25 = 756 and still fits; from
    // index 79 it reaches 765 and ejects, so the 81st x opens page two.
    for (int i = 0; i <= k.lines; ++i) stream += "x\r\n";
    Parsed parsed = Parse(stream + kRestore, *k.paper);
    ASSERT_EQ(parsed.pages.size(), 2u);
    EXPECT_EQ(parsed.pages[0].chars.size(), static_cast<std::size_t>(k.lines));
    EXPECT_EQ(parsed.pages[0].chars.back().line, k.lines - 1);
    ASSERT_EQ(parsed.pages[1].chars.size(), 1u);
    EXPECT_EQ(parsed.pages[1].chars[0].line, 0);
  }
}

// In the tab case the cursor is in column 3 after "abc", and (3 / 8 + 1) * 8 gives 8. The d moves
// it to 9, and the two tabs then go to 16 and 24.
TEST(StreamParserTest, CursorMovesOfCarriageReturnBackspaceTabAndFormFeed) {
  struct Case {
    const char* name;
    std::string stream;
    std::vector<std::vector<std::string>> pages;
  } cases[] = {
      {"backspace overprints", "ab\bc\f", {{"0:0:a", "0:1:b", "0:1:c"}}},
      {"backspace stops at column 0", "\b\ba\f", {{"0:0:a"}}},
      {"tab to the next multiple of 8",
       "abc\td\t\te\f",
       {{"0:0:a", "0:1:b", "0:2:c", "0:8:d", "0:24:e"}}},
      {"carriage return to column 0",
       "abc\rd\f",
       {{"0:0:a", "0:1:b", "0:2:c", "0:0:d"}}},
      {"line feed keeps the column",
       "ab\ncd\f",
       {{"0:0:a", "0:1:b", "1:2:c", "1:3:d"}}},
      {"form feed keeps the column",
       "abc\fd\f",
       {{"0:0:a", "0:1:b", "0:2:c"}, {"0:3:d"}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Parsed parsed = Parse(k.stream);
    ASSERT_EQ(parsed.pages.size(), k.pages.size());
    for (std::size_t i = 0; i < k.pages.size(); ++i) {
      // Compares order as well as position: overprinted characters stay on the page as separate
      // entries in stream order.
      EXPECT_EQ(Cells(parsed.pages[i]), k.pages[i]);
    }
  }
}

// A sequence counts once however many of its elements are unknown, and its known elements still
// apply. A byte that breaks a sequence off is read again as text: ESC followed by byte 1 counts
// twice, and the blank in "ESC (s1 2Ha" ends the sequence so that "2Ha" prints.
TEST(StreamParserTest, SequencesAndBytesOutsideTheSubsetAreSkippedAndCounted) {
  struct Case {
    const char* name;
    std::string stream;
    std::uint64_t count;
    // Counted from 0 at the start of the stream: the position of the ESC for a sequence, of the
    // byte itself for a control byte. It stays 0 when nothing is skipped.
    std::uint64_t first_offset;
    // Describes the first skip alone, even when `count` is higher.
    std::string first_what;
    std::string printed;  // the bytes placed, in order
  } cases[] = {
      {"unknown sequence", "a\x1b&k2Gb\f", 1, 1, "ESC &k2G", "ab"},
      {"unknown two-character sequence",
       "a\x1b"
       "9b\f",
       1, 1, "ESC 9", "ab"},
      {"control byte",
       "a\x07"
       "b\x0e\f",
       2, 1, "control byte 0x07", "ab"},
      {"bytes 128 to 159", "\x80\x9f\xa0\xff\f", 2, 0, "control byte 0x80",
       "\xa0\xff"},
      {"raster data skipped with its sequence", "a\x1b*b3Wxyzb\f", 1, 1,
       "ESC *b3W (and its data)", "ab"},
      {"unknown part of a known sequence", "\x1b(s1p10Ha\f", 1, 0,
       "ESC (s1p10H", "a"},
      {"proportional pitch value",
       "\x1b(s0H"
       "a\f",
       1, 0, "ESC (s0H", "a"},
      {"symbol set the printer lacks", "\x1b(7Ua\f", 1, 0, "ESC (7U", "a"},
      {"line spacing of 5 lines per inch", "\x1b&l5Da\f", 1, 0, "ESC &l5D",
       "a"},
      {"ESC alone before a control byte",
       "a\x1b\x01"
       "b\f",
       2, 1, "ESC (ESC alone)", "ab"},
      {"sequence cut short by ESC",
       "\x1b(s16\x1b"
       "Ea\f",
       1, 0, "ESC (s16 (cut short by ESC)", "a"},
      {"the restore's ESC & l 0 is not counted",
       "\x1b&l0\x1b"
       "Ea\f",
       0, 0, "", "a"},
      {"truncated at the end", "a\f\x1b(s0p10h1", 1, 2,
       "ESC (s0p10h1 (cut short by the end of the stream)", "a"},
      {"truncated in the data", "a\f\x1b*b9Wxy", 1, 2,
       "ESC *b9W (and its data)", "a"},
      {"malformed value", "\x1b(s1 2Ha\f", 1, 0, "ESC (s1<0x20> (malformed)",
       " 2Ha"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Parsed parsed = Parse(k.stream);
    EXPECT_EQ(parsed.printer.skipped.count, k.count);
    EXPECT_EQ(parsed.printer.skipped.first_offset, k.first_offset);
    EXPECT_EQ(parsed.printer.skipped.first_what, k.first_what);
    std::string printed;
    for (const Page& page : parsed.pages) {
      for (const PlacedChar& c : page.chars) {
        printed.push_back(static_cast<char>(c.byte));
      }
    }
    // Blanks are taken out because the parser places no character for them; the malformed case
    // expects " 2Ha" but finds "2Ha".
    std::string expected = k.printed;
    expected.erase(std::remove(expected.begin(), expected.end(), ' '),
                   expected.end());
    EXPECT_EQ(printed, expected);
  }
}

// The set is stored with each character, so a later selection leaves earlier ones unchanged. In
// "ESC (10u8U" both elements select a set and the last one wins. The ID 10.5U is no whole number,
// so it falls back to Roman-8 and is counted.
TEST(StreamParserTest, CharactersPrintInTheSelectedSymbolSet) {
  struct Case {
    const char* name;
    std::string stream;
    std::string printed;  // "BYTE/ID" of every character placed, in order
    std::uint64_t skipped;
  } cases[] = {
      {"Roman-8 at power-up", "a\xC5\f", "61/8U C5/8U", 0},
      {"PC-8 prints 128 to 159", "\x1b(10U\x80\x9F\xC9\f",
       "80/10U 9F/10U C9/10U", 0},
      {"Latin 1 keeps 128 to 159 as controls", "\x1b(0N\x80\xE9\f", "E9/0N", 1},
      {"every ID", "\x1b(12Ua\x1b(17Ub\x1b(2Nc\x1b(9Nd\x1b(19U\x81\f",
       "61/12U 62/17U 63/2N 64/9N 81/19U", 0},
      {"a reset selects Roman-8",
       "\x1b(10Ua\x1b"
       "Eb\f",
       "61/10U 62/8U", 0},
      {"an unknown ID selects Roman-8", "\x1b(10Ua\x1b(7Ub\x1b(10.5Uc\f",
       "61/10U 62/8U 63/8U", 2},
      {"within a combined sequence", "\x1b(10u8Ua\f", "61/8U", 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Parsed parsed = Parse(k.stream);
    std::string printed;
    for (const Page& page : parsed.pages) {
      for (const PlacedChar& c : page.chars) {
        char item[16];
        // The separating blank is left out before the first item. The temporary string lives until
        // the call returns, so its c_str() stays valid for it.
        std::snprintf(
            item, sizeof item, "%s%02X/%s", printed.empty() ? "" : " ", c.byte,
            std::string(SymbolSetCharacters(c.symbol_set).symbol_set).c_str());
        printed += item;
      }
    }
    EXPECT_EQ(printed, k.printed);
    EXPECT_EQ(parsed.printer.skipped.count, k.skipped);
  }
}

TEST(StreamParserTest, PageKeepsAtMostAMillionCharacters) {
  // Lines ended by CR alone print over one another without end.
  std::string stream;
  // The CR brings the cursor back to column 0 each time; without it the right margin would drop
  // the characters long before the page was full.
  for (std::size_t i = 0; i < kMaxPageChars + 5; ++i) stream += "a\r";
  Parsed parsed = Parse(stream + "\fb\f");
  ASSERT_EQ(parsed.pages.size(), 2u);
  EXPECT_EQ(parsed.pages[0].chars.size(), kMaxPageChars);
  EXPECT_EQ(parsed.pages[1].chars.size(), 1u);  // the next page starts anew
  // Five characters find the page full, but `page_full` lets the first alone be counted until the
  // next page clears it.
  EXPECT_EQ(parsed.printer.skipped.count, 1u);
  // Each "a\r" takes two bytes, so the first character too many, index 1,000,000, lies at offset
  // 2,000,000.
  EXPECT_EQ(parsed.printer.skipped.first_offset, 2 * kMaxPageChars);
  EXPECT_EQ(parsed.printer.skipped.first_what,
            "characters beyond 1000000 on one page");
}

// Small pieces cut through escape sequences, values and data bytes, so this holds only while
// everything the parser needs between two bytes is kept in PrinterState.
TEST(StreamParserTest, PiecesOfAnySizeGiveTheSamePages) {
  std::string streams[] = {
      test_support::JobStream(test_support::ExampleText()),
      kSetup +
          "a\x1b*b3Wxyzb\x1b(s0p10h12vsb3T\x1b&k2Gc\r\n\f\x1b&l0\x1b"
          "E" +
          kRestore + "\x1b(s16",
  };
  for (const std::string& stream : streams) {
    Parsed whole = Parse(stream);
    for (std::size_t piece : {1u, 2u, 3u, 7u}) {
      SCOPED_TRACE(piece);
      Parsed pieces = Parse(stream, kLetterPaper, piece);
      ASSERT_EQ(pieces.pages.size(), whole.pages.size());
      for (std::size_t i = 0; i < whole.pages.size(); ++i) {
        EXPECT_EQ(Cells(pieces.pages[i]), Cells(whole.pages[i]));
      }
      // The second stream has three skips: "ESC *b3W" with its data, "ESC &k2G", and "ESC (s16"
      // cut short by the end. The "ESC &l0" before the reset is not counted.
      EXPECT_EQ(pieces.printer.skipped.count, whole.printer.skipped.count);
      EXPECT_EQ(pieces.printer.skipped.first_what,
                whole.printer.skipped.first_what);
    }
  }
}

}  // namespace

}  // namespace ljpreview
