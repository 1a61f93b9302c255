/*
 * Checks the choice of character sets against a table, and converted printing by comparing the
 * captured printer writes one by one. PrintConverted runs the whole sequence for a text: choose
 * the sets, open the conversion, print from a temporary file, close, and hand back the writes
 * together with the tallies. Header builds the first line expected on a page, so the tables need
 * to spell out only the titles and body lines.
 */
#include "ljprint/print_characters.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/printer_capture.h"
#include "tests/support/temp_files.h"

namespace ljprint {

namespace {

using Writes = std::vector<std::string>;

// Serves for opening, reading and closing alike; no expectation looks at it.
constexpr common::Site kTestSite{0x00FF, 0x0001};

// A null name gives a null set, so a table row can say "not given" or "none expected" in the same
// way as a name.
const common::CharacterSet* Set(const char* name) {
  return name == nullptr ? nullptr : common::FindCharacterSet(name);
}

TEST(ChoosePrintCharactersTest, TextSetSymbolSetAndConversion) {
  struct Case {
    const char* encoding;
    const char* symbol_set;
    const char* locale;
    const char* text;      // nullptr: bytes as they are
    const char* selected;  // nullptr: no selection
    bool converts;
  };
  // The rows follow the order of precedence: cp437 as encoding wins over a UTF-8 locale, while a
  // latin1 locale alone selects nothing. With latin9 asked for and no encoding, the text is taken
  // to be latin9 already, so nothing is converted.
  const Case cases[] = {
      {nullptr, nullptr, nullptr, nullptr, nullptr, false},   // C locale
      {nullptr, nullptr, "latin1", nullptr, nullptr, false},  // not UTF-8
      {nullptr, nullptr, "utf-8", "utf-8", "roman8", true},
      {nullptr, "cp850", "utf-8", "utf-8", "cp850", true},
      {"utf-8", nullptr, nullptr, "utf-8", "roman8", true},
      {"utf-8", "latin2", nullptr, "utf-8", "latin2", true},
      {"cp437", nullptr, "utf-8", "cp437", "cp437", false},
      {"cp437", "cp437", nullptr, "cp437", "cp437", false},
      {"roman8", nullptr, nullptr, "roman8", "roman8", false},
      {"cp852", "latin2", nullptr, "cp852", "latin2", true},
      {nullptr, "latin9", nullptr, "latin9", "latin9", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.encoding ? c.encoding : "-") + " " +
                 (c.symbol_set ? c.symbol_set : "-") + " " +
                 (c.locale ? c.locale : "-"));
    PrintCharacters characters;
    ChoosePrintCharacters(characters, Set(c.encoding), Set(c.symbol_set),
                          Set(c.locale));
    // Compares addresses, as the code under test does to decide whether to convert.
    EXPECT_EQ(characters.text, Set(c.text));
    EXPECT_EQ(characters.symbol_set, Set(c.selected));
    EXPECT_EQ(characters.converts, c.converts);
  }
}

struct ConvertedRun {
  Writes writes;
  // Held by pointer so that the run can be returned without copying the converters and the raw
  // line; the converters are closed by then, and the tallies are still readable.
  std::unique_ptr<LineConversion> conversion;
};

// Prints `text` converted from `from` to `to` as the program does between
// the set-up and the restore.
ConvertedRun PrintConverted(const std::string& text, const char* from,
                            const char* to) {
  // Made once and shared by all calls; the file in it is written anew for each text.
  static const std::string dir = test_support::MakeTempDir();
  test_support::WriteFileBytes(dir + "/text", text);
  PrintCharacters characters;
  // With no locale, the typed set falls back to that of the text.
  ChoosePrintCharacters(characters, Set(from), Set(to), nullptr);
  ConvertedRun run;
  run.conversion = std::make_unique<LineConversion>();
  EXPECT_TRUE(OpenLineConversion(*run.conversion, characters));
  auto source = std::make_unique<common::TextFile>();
  test_support::PrinterCapture capture;
  test_support::StartCapture(capture);
  PageState page;
  ResetPageState(page);
  common::OpenTextFile(*source, dir + "/text", kTestSite);
  InputLine line;
  PrintConvertedText(page, *source, *run.conversion, line, capture.printer,
                     kTestSite);
  common::CloseTextFile(*source, kTestSite);
  CloseLineConversion(*run.conversion);
  run.writes = test_support::FinishCapture(capture);
  return run;
}

std::string Header(const std::string& title = "PAGE  ") {
  // The title ends at column 126 whatever its length, and the page number follows. The default of
  // 6 characters gets 120 blanks; a title over 126 would make the unsigned subtraction wrap.
  return std::string(126 - title.size(), ' ') + title + "  1\r\n";
}

TEST(PrintConvertedTextTest, LayoutCountsPrintedCharacters) {
  const std::string e_acute_utf8 = "\xC3\xA9";
  std::string long_line;
  // Gives 300 characters in 600 bytes. A cut at 255 bytes would keep 127 whole characters, so the
  // 255 expected below show that the cut comes after the conversion.
  for (int i = 0; i < 300; ++i) long_line += e_acute_utf8;
  struct Case {
    std::string what;
    std::string text;
    const char* from;
    const char* to;
    Writes want;
  };
  // The title case shows the same for the header: "Café ¤" with its two blanks is 8 bytes in
  // latin9 and gets 118 blanks, where its 11 bytes of UTF-8 would get 115. The .TT line itself
  // prints no body line.
  const Case cases[] = {
      {"a converted line",
       "Caf\xC3\xA9\r\nx",
       "utf-8",
       "roman8",
       {Header(), "\r\n", "\r\n", std::string(20, ' ') + "Caf\xC5\r\n",
        std::string(20, ' ') + "x\r\n", "\f"}},
      {"the 255-character cut",
       long_line + "\r\nx",
       "utf-8",
       "latin1",
       {Header(), "\r\n", "\r\n",
        std::string(20, ' ') + std::string(255, '\xE9') + "\r\n",
        std::string(20, ' ') + "x\r\n", "\f"}},
      {"a title",
       ".TT Caf\xC3\xA9 \xE2\x82\xAC\r\nx\r\ny",
       "utf-8",
       "latin9",
       {Header("Caf\xE9 \xA4  "), "\r\n", "\r\n",
        std::string(20, ' ') + "x\r\n", std::string(20, ' ') + "y\r\n", "\f"}},
      {"a cp437 text in latin1",
       "\x82t\x84\r\nx",
       "cp437",
       "latin1",
       {Header(), "\r\n", "\r\n", std::string(20, ' ') + "\xE9t\xE4\r\n",
        std::string(20, ' ') + "x\r\n", "\f"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(PrintConverted(c.text, c.from, c.to).writes, c.want);
  }
}

TEST(PrintConvertedTextTest, CountsReplacedCharactersAndInvalidBytes) {
  ConvertedRun run = PrintConverted(
      "plain\r\n\xE2\x80\x9Cquoted\xE2\x80\x9D\r\nbad \xFF\xFE\r\n"
      "\xE4\xB8\xAD\r\n",
      "utf-8", "roman8");
  EXPECT_EQ(run.conversion->tally.replaced, 3u);
  EXPECT_EQ(run.conversion->first_replaced_line, 2u);
  // FF and FE count one each, and apart from the replacements.
  EXPECT_EQ(run.conversion->tally.invalid, 2u);
  EXPECT_EQ(run.conversion->first_invalid_line, 3u);
  ASSERT_GE(run.writes.size(), 6u);
  EXPECT_EQ(run.writes[4], std::string(20, ' ') + "\"quoted\"\r\n");
  EXPECT_EQ(run.writes[5], std::string(20, ' ') + "bad \xFF\xFE\r\n");
}

TEST(PrintConvertedTextTest, ByteOrderMarkAtTheStartIsDropped) {
  const std::string mark = "\xEF\xBB\xBF";
  ConvertedRun run =
      PrintConverted(mark + "a\r\n" + mark + "b\r\n", "utf-8", "roman8");
  ASSERT_GE(run.writes.size(), 5u);
  EXPECT_EQ(run.writes[3], std::string(20, ' ') + "a\r\n");
  // Inside the text it is a character Roman-8 lacks.
  EXPECT_EQ(run.conversion->tally.replaced, 1u);
  EXPECT_EQ(run.conversion->first_replaced_line, 2u);
}

}  // namespace

}  // namespace ljprint
