/*
 * Runs texts through PrintText and compares the printer writes it makes, one string a write, so
 * that both the bytes and their division into writes are checked. A text goes into a temporary
 * file and is read back as a TextFile, since the layout asks that file whether the text has ended
 * before it begins a page. The capture must be started before the first write and finished after
 * the last, which yields the list. Expected lists come from small builders that spell out header
 * areas and body lines anew. Argument values, blanks and end columns are checked by direct calls.
 */
#include "ljprint/page_layout.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ljprint/printer_codes.h"
#include "ljprint/text_source.h"
#include "tests/support/printer_capture.h"
#include "tests/support/temp_files.h"

namespace ljprint {

namespace {

using Writes = std::vector<std::string>;

const std::string kCrLf = "\r\n";
const std::string kFf = "\f";

constexpr common::Site kTestSite{0x00FF, 0x0001};

// The header line of a page: filler, Title, number in 3 columns, line end.
std::string Header(int number, const std::string& title = "PAGE  ") {
  std::string digits = std::to_string(number);
  // The number is right-aligned in 3 columns and a longer one is not cut. `title` must bring its
  // two trailing blanks and be at most 126 long, as the unsigned subtraction below would wrap.
  if (digits.size() < 3) digits.insert(0, 3 - digits.size(), ' ');
  return std::string(126 - title.size(), ' ') + title + digits + kCrLf;
}

// Margin, text and line end are one string because PrintBodyLine sends them as one write.
std::string Body(const std::string& text, std::size_t margin = 20) {
  return std::string(margin, ' ') + text + kCrLf;
}

// Appends the header area of a page with numbering on.
void AddHeaderArea(Writes& w, int number, const std::string& title = "PAGE  ") {
  w.push_back(Header(number, title));
  w.push_back(kCrLf);
  w.push_back(kCrLf);
}

// Appends the header area of a page with numbering off.
void AddBlankHeaderArea(Writes& w) { w.insert(w.end(), {kCrLf, kCrLf, kCrLf}); }

// `count` lines "1", "2", ... each ended by CR.
std::string NumberedLines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += std::to_string(i) + "\r";
  return text;
}

void AddNumberedBodies(Writes& w, int from, int to) {
  for (int i = from; i <= to; ++i) w.push_back(Body(std::to_string(i)));
}

// Runs the page layout over `text` as the program does between the set-up
// and the restore sequences, from `page` as ResetPageState left it (and
// `dot_commands_on`), and returns the printer writes.
Writes LayOutFrom(PageState& page, const std::string& text,
                  bool dot_commands_on = true) {
  static const std::string dir = test_support::MakeTempDir();
  const std::string path = dir + "/text";
  test_support::WriteFileBytes(path, text);

  // On the heap, because a TextFile holds a buffer too big for a stack frame.
  auto source = std::make_unique<common::TextFile>();
  test_support::PrinterCapture capture;
  test_support::StartCapture(capture);
  // The reset also clears the loss tallies, so a caller may pass the same PageState to several
  // runs and read the figures of the last. It turns the dot commands on, so the parameter is
  // applied after it.
  ResetPageState(page);
  page.dot_commands_on = dot_commands_on;
  common::OpenTextFile(*source, path, kTestSite);
  InputLine line;
  PrintText(page, *source, line, capture.printer, kTestSite);
  common::CloseTextFile(*source, kTestSite);
  return test_support::FinishCapture(capture);
}

// The same from a fresh PageState.
Writes LayOut(const std::string& text) {
  static const std::string dir = test_support::MakeTempDir();
  const std::string path = dir + "/text";
  test_support::WriteFileBytes(path, text);

  auto source = std::make_unique<common::TextFile>();
  test_support::PrinterCapture capture;
  test_support::StartCapture(capture);
  PageState page;
  ResetPageState(page);
  common::OpenTextFile(*source, path, kTestSite);
  InputLine line;
  PrintText(page, *source, line, capture.printer, kTestSite);
  common::CloseTextFile(*source, kTestSite);
  return test_support::FinishCapture(capture);
}

TEST(PageLayoutTest, WorkedExampleGivesItsNineteenWrites) {
  const std::string text =
      ".TT Report\r\n.LM 4\r\nFirst line\r\n.PN 7\r\n.FF\r\n"
      "Second line\r\n.NP\r\n.FF\r\nThird line\r\n";
  const std::string dir = test_support::MakeTempDir();
  test_support::WriteFileBytes(dir + "/text", text);
  auto source = std::make_unique<common::TextFile>();
  test_support::PrinterCapture capture;
  test_support::StartCapture(capture);
  SendPrinterSetup(capture.printer);
  PageState page;
  ResetPageState(page);
  common::OpenTextFile(*source, dir + "/text", kTestSite);
  InputLine line;
  PrintText(page, *source, line, capture.printer, kTestSite);
  SendPrinterRestore(capture.printer);
  Writes got = test_support::FinishCapture(capture);

  // "\x1b" and "E" are separate literals because E is a hex digit and would be read as part of the
  // escape. The set-up makes 3 writes, each of the three pages 5 (header area, body line, form
  // feed) and the restore 1: 3 + 3 * 5 + 1 = 19.
  const Writes want = {
      "\x1b"
      "E",
      "\x1b(s16.66H",
      "\x1b&l8D",
      std::string(118, ' ') + "Report  " + "  1\r\n",
      kCrLf,
      kCrLf,
      "    First line\r\n",
      kFf,
      std::string(118, ' ') + "Report  " + "  8\r\n",
      kCrLf,
      kCrLf,
      "    Second line\r\n",
      kFf,
      kCrLf,
      kCrLf,
      kCrLf,
      "    Third line\r\n",
      kFf,
      "\f\x1b&l0\x1b(8U\x1b(s0p10h12vsb3T\x1b&l1H",
  };
  EXPECT_EQ(got, want);
  ASSERT_EQ(got.size(), 19u);
  EXPECT_EQ(got[3].size(), 131u);
  EXPECT_EQ(got[18].size(), 29u);
}

struct LayoutCase {
  const char* name;
  std::string text;
  Writes want;
};

// Two questions explain most lists: was a line still unread when a page began (if not, there is no
// header), and was the last page full (if not, FinishText adds a form feed).
std::vector<LayoutCase> LayoutCases() {
  std::vector<LayoutCase> cases;
  {
    Writes w;
    AddHeaderArea(w, 1);
    w.push_back(Body("one"));
    w.push_back(Body("two"));
    w.push_back(kFf);
    cases.push_back({"two plain lines with the defaults", "one\r\ntwo\r\n", w});
  }
  {
    Writes w;
    AddHeaderArea(w, 1);
    AddNumberedBodies(w, 1, 75);
    w.push_back(kFf);  // EndPage; no header follows, FinishText adds nothing
    cases.push_back({"exactly 75 body lines", NumberedLines(75), w});
  }
  {
    Writes w;
    AddHeaderArea(w, 1);
    AddNumberedBodies(w, 1, 75);
    w.push_back(kFf);
    AddHeaderArea(w, 2);
    w.push_back(Body("76"));
    w.push_back(kFf);
    cases.push_back({"76 body lines", NumberedLines(76), w});
  }
  cases.push_back({"empty text", "", {kFf}});
  // These commands write nothing by themselves and the header waits for a body line that does not
  // come, so just the closing form feed is left. "." and ".x" are too short to be commands and are
  // dropped.
  cases.push_back({"only commands other than .FF",
                   ".TT Title\r.LM 3\r.NP\r.PN 5\r.\r.x\r",
                   {kFf}});
  // EndPage writes the first form feed and finds the text at its end, so it begins no page; the
  // line count is still 0, and FinishText writes the second.
  cases.push_back({"a single .FF", ".FF\r\n", {kFf, kFf}});
  // When "last" asks for the first page, it has been read already and the text is at its end, so
  // the body line goes out without a header area.
  cases.push_back({"the only body line is the last one",
                   ".LM 2\r\nlast\r\n",
                   {Body("last", 2), kFf}});
  {
    Writes w;
    AddHeaderArea(w, 1);
    w.push_back(Body(""));
    w.push_back(Body("x"));
    w.push_back(kFf);
    cases.push_back({"an empty line is a body line", "\rx\r", w});
  }
  {
    // 74 empty lines and one more fill page 1; the next line is on page 2.
    Writes w;
    AddHeaderArea(w, 1);
    for (int i = 0; i < 75; ++i) w.push_back(Body(""));
    w.push_back(kFf);
    AddHeaderArea(w, 2);
    w.push_back(Body("y"));
    w.push_back(kFf);
    cases.push_back(
        {"empty lines count towards the 75", std::string(75, '\r') + "y", w});
  }
  {
    // A form feed inside a line is no page break: 75 lines still fill page 1.
    std::string text = "a\x1b(s3B\fb\r" + NumberedLines(75);
    Writes w;
    AddHeaderArea(w, 1);
    w.push_back(Body("a\x1b(s3B\fb"));
    AddNumberedBodies(w, 1, 74);
    w.push_back(kFf);
    AddHeaderArea(w, 2);
    w.push_back(Body("75"));
    w.push_back(kFf);
    cases.push_back(
        {"control characters in a body line go out unchanged", text, w});
  }
  {
    Writes w;
    AddHeaderArea(w, 1);
    w.push_back(Body("first"));
    w.push_back(Body("last"));
    w.push_back(kFf);
    cases.push_back(
        {"lines of one or two characters beginning with . are dropped",
         "first\r.\r..\r.x\r.F\rlast\r", w});
  }
  {
    Writes w;
    AddHeaderArea(w, 1);
    w.push_back(Body("body"));
    w.push_back(Body("more"));
    w.push_back(kFf);
    // The switch in ObeyCommand knows the capitals F, N, P, T and L; the rest reaches its default
    // branch. Margin 20, title PAGE and number 1 in the expected list show that .lm, .tt and .pn
    // changed nothing.
    cases.push_back({"lower-case and unknown commands are dropped",
                     ".ff\r.lm 3\r.np\r.tt x\r.pn 5\r.XY\r.Ax 9\rbody\rmore\r",
                     w});
  }
  {
    Writes w;
    AddHeaderArea(w, 1);
    w.push_back(Body("body"));
    w.push_back(kFf);
    AddHeaderArea(w, 2);
    w.push_back(Body("body2"));
    w.push_back(Body("more"));
    w.push_back(kFf);
    cases.push_back({".FX acts as .FF", "body\r.FX\rbody2\rmore\r", w});
  }
  {
    Writes w;
    AddBlankHeaderArea(w);
    w.push_back(Body("a"));
    w.push_back(Body("b"));
    w.push_back(kFf);
    cases.push_back({".No acts as .NP", ".No\ra\rb\r", w});
  }
  {
    Writes w;
    AddHeaderArea(w, 1);
    w.push_back(Body("a"));
    w.push_back(kFf);
    AddBlankHeaderArea(w);
    w.push_back(Body("b"));
    w.push_back(kFf);
    // EndPage adds 1 before the header is written: .PN 5 gives 6 here, and .PN 3 gives 4 below.
    // The .NP after .PN 3 is undone by .TT, which turns numbering on as well as setting the title.
    AddHeaderArea(w, 6);
    w.push_back(Body("c"));
    w.push_back(kFf);
    AddHeaderArea(w, 4, "Back  ");
    w.push_back(Body("d"));
    w.push_back(Body("e"));
    w.push_back(kFf);
    cases.push_back(
        {".NP then .FF; a later .PN or .TT turns the header back on",
         "a\r.NP\r.FF\rb\r.PN 5\r.FF\rc\r.NP\r.PN 3\r.NP\r"
         ".TT Back\r.FF\rd\re\r",
         w});
  }
  {
    Writes w;
    w.push_back(kFf);
    AddHeaderArea(w, 2);
    // EndPage led to a header for page 2 but did not clear first_page_pending, so "body" begins
    // the page once more, now with the new title and the number still 2.
    AddHeaderArea(w, 2, "New  ");
    w.push_back(Body("body"));
    w.push_back(Body("more"));
    w.push_back(kFf);
    cases.push_back(
        {".FF before the first body line writes page 2's header twice",
         ".FF\r.TT New\rbody\rmore\r", w});
  }
  {
    Writes w;
    AddHeaderArea(w, 7);
    w.push_back(Body("a"));
    w.push_back(Body("b", 5));
    w.push_back(kFf);
    // Page 7 has its header already when .PN 9 comes, so the 9 is not printed: EndPage makes it 10
    // first. "b" has the new margin at once, as the margin is added line by line.
    AddHeaderArea(w, 10);
    w.push_back(Body("c", 5));
    w.push_back(Body("d", 5));
    w.push_back(kFf);
    cases.push_back(
        {".PN on a begun page numbers the next; .LM applies from "
         "the next line",
         ".PN 7\ra\r.PN 9\r.LM 5\rb\r.FF\rc\rd\r", w});
  }
  {
    Writes w;
    AddHeaderArea(w, 32767);
    w.push_back(Body("a"));
    w.push_back(kFf);
    AddHeaderArea(w, 32767);
    w.push_back(Body("b"));
    w.push_back(kFf);
    AddHeaderArea(w, 32767);
    w.push_back(Body("c"));
    w.push_back(Body("d"));
    w.push_back(kFf);
    cases.push_back({"the page number stays at 32767",
                     ".PN 32767\ra\r.FF\rb\r.FF\rc\rd\r", w});
  }
  return cases;
}

TEST(PageLayoutTest, LaysOutPagesAndObeysCommands) {
  for (const LayoutCase& c : LayoutCases()) {
    EXPECT_EQ(LayOut(c.text), c.want) << c.name;
  }
}

// The body line "b" of a text that starts with `command`.
std::string BodyAfter(const std::string& command) {
  Writes writes = LayOut(command + "\ra\rb\r");
  for (const std::string& w : writes) {
    // A form feed write is 1 character long, and without the size test the subtraction would wrap.
    // Header lines end in a digit or are bare line ends, so the body line "b" is the one that
    // matches.
    if (w.size() >= 3 && w.substr(w.size() - 3) == "b\r\n") return w;
  }
  return "<no body line b>";
}

TEST(PageLayoutTest, LeftMarginCommand) {
  // ObeyCommand passes on what follows the fourth character: ".LM5" leaves nothing, which counts
  // as 0, and ".LM $1F" gives 16 + 15 = 31. ArgumentValue clamps to 16 bits, then SetLeftMargin to
  // 0..255, so 70000 becomes 32767 and then 255.
  struct Case {
    std::string command;
    std::size_t margin;
  } cases[] = {
      // One case a line: the formatter packs a table with trailing
      // comments differently on every pass.
      // clang-format off
      {".LM 10", 10},
      {".LM 10 ", 0},         // a trailing blank: no number
      {".LM", 0},             // no argument
      {".LM5", 0},            // the 5 is the skipped fourth character
      {".LMx12", 12},         // the fourth character is skipped whatever it is
      {".LM  7", 7},          // leading blanks are skipped
      {".LM 0", 0},
      {".LM 255", 255},
      {".LM $1F", 31},
      {".LM +3", 3},
      {".LM 300", 255},       // beyond the longest margin: clamped
      {".LM -5", 0},          // below none: clamped
      {".LM 70000", 255},     // clamped twice, never wrapped
      {".LM -70000", 0},
      {".LM 3000000000", 0},  // too large: not a number
      {".LM twenty", 0},
      {".Lx 4", 4},           // the third character is never examined
      // clang-format on
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BodyAfter(c.command), Body("b", c.margin)) << c.command;
  }
}

// The header line of the first page of a text that starts with `command`.
std::string FirstHeaderAfter(const std::string& command) {
  // "b" must follow, or "a" would be the last line and the page would get no header. The header is
  // write 0 as long as `command` writes nothing itself, which rules out .FF.
  Writes writes = LayOut(command + "\ra\rb\r");
  return writes.empty() ? "<no writes>" : writes[0];
}

TEST(PageLayoutTest, PageNumberAndTitleCommands) {
  const std::string long_title(124, 't');
  const std::string longer_title = long_title + "beyond the first 124";
  // A number wider than 3 columns, such as 1234 or -32768, pushes the line past column 129. .PN
  // without a number gives 0, and $FFFFFFFF is -1 as a 32-bit value. .TT alone leaves a title of
  // two blanks, hence 126 blanks with the filler.
  struct Case {
    std::string command;
    std::string header;
  } cases[] = {
      {".PN 12", Header(12)},
      {".PN word", Header(0)},
      {".PN -3", std::string(120, ' ') + "PAGE   -3\r\n"},
      {".PN 1234", std::string(120, ' ') + "PAGE  1234\r\n"},
      {".PN 40000", Header(32767)},
      {".PN -40000", std::string(120, ' ') + "PAGE  -32768\r\n"},
      {".PN $FFFFFFFF", std::string(120, ' ') + "PAGE   -1\r\n"},
      {".PN", Header(0)},
      {".TT", std::string(126, ' ') + "  1\r\n"},
      {".TT Report", Header(1, "Report  ")},
      {".TT  two  ", Header(1, " two    ")},
      {".TT " + long_title, long_title + "    1\r\n"},
      {".TT " + longer_title, long_title + "    1\r\n"},
      {".NP", "\r\n"},
      {".NP\r.PN 3", Header(3)},
      {".NP\r.TT Again", Header(1, "Again  ")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FirstHeaderAfter(c.command), c.header) << c.command;
  }
  EXPECT_EQ(Header(1).size(), 131u);                     // 129 and CR LF
  EXPECT_EQ(FirstHeaderAfter(".PN 1234").size(), 132u);  // 130 and CR LF
}

TEST(PageLayoutTest, ArgumentValue) {
  // Two limits meet here: a value beyond 32 bits is no number and gives 0 (2147483648), while one
  // that fits is clamped to 16 bits (2147483647 gives 32767). $8000 is 32768 and clamps to 32767;
  // $FFFF8000 is -32768 and stands.
  struct Case {
    const char* argument;
    int value;
  } cases[] = {
      {"0", 0},           {"32767", 32767},
      {"-32768", -32768}, {"32768", 32767},
      {"-32769", -32768}, {"2147483647", 32767},
      {"$8000", 32767},   {"$FFFF8000", -32768},
      {"  -12", -12},     {"", 0},
      {"-", 0},           {"12 ", 0},
      {"1x", 0},          {"2147483648", 0},
      {"$", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ArgumentValue(c.argument), c.value) << c.argument;
  }
}

TEST(PageLayoutTest, ResetPageStateAndMakeBlanks) {
  PageState page;
  page.page_number = 9;
  page.line_count = 40;
  page.numbering_on = false;
  page.first_page_pending = false;
  ResetPageState(page);
  EXPECT_EQ(page.page_number, 1);
  EXPECT_EQ(page.line_count, 0);
  EXPECT_TRUE(page.numbering_on);
  EXPECT_TRUE(page.first_page_pending);
  EXPECT_EQ(page.title.view(), "PAGE  ");
  EXPECT_EQ(page.header_filler.view(), std::string(120, ' '));
  EXPECT_EQ(page.left_margin.view(), std::string(20, ' '));

  // 0 and 255 are the ends of the range of `count`.
  EXPECT_EQ(MakeBlanks(0).view(), "");
  EXPECT_EQ(MakeBlanks(255).view(), std::string(255, ' '));
}

TEST(PageLayoutTest, LineEndColumnMovesAsThePrinter) {
  // `column` is the farthest column filled, not where the printer stops: "abc\rd" stops at 1 but
  // gives 3. With margin 5 the tab goes to (5 / 8 + 1) * 8 = 8 and x fills 9. From 130, "ab", four
  // backspaces and "cd" move to 132, 128 and 130, which gives 132.
  struct Case {
    int margin;
    std::string line;
    int column;
  } cases[] = {
      {20, "", 20},
      {20, "abc", 23},
      {0, "ab\bc", 2},
      {0, "abc\rd", 3},
      {0, "\b\bx", 1},
      {0, "\tx", 9},
      {5, "\tx", 9},
      {8, "\tx", 17},
      {0, "\t\t", 0},  // a tab prints nothing
      {0,
       "a\x1b"
       "b\f",
       2},
      {130, "abcd", 134},
      {130, "ab\b\b\b\bcd", 132},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(LineEndColumn(k.margin, k.line), k.column)
        << k.margin << " " << testing::PrintToString(k.line);
  }
}

TEST(PageLayoutTest, LinesThatLoseTextAreCounted) {
  const std::vector<std::string> lines = {
      "short",                // 1
      "...and this line",     // 2: dropped
      ".tt lower case",       // 3: dropped
      ".",                    // 4: dropped
      std::string(113, 'x'),  // 5: 133 columns with the margin
      std::string(114, 'x'),  // 6: cut
      "\tTabbed",             // 7: tab
      ".LM 0",                // 8
      std::string(133, 'y'),  // 9
      std::string(134, 'y'),  // 10: cut
      ".LM 130",              // 11
      "ab\b\b\b\bcd",         // 12: back within the edge
      ".LM 20",               // 13
      "x\ty",                 // 14: tab
  };
  std::string text;
  for (const std::string& line : lines) text += line + kCrLf;
  PageState page;
  Writes with_commands = LayOutFrom(page, text);
  EXPECT_EQ(with_commands, LayOut(text));  // counting changes no write
  EXPECT_EQ(page.losses.cut.count, 2);
  EXPECT_EQ(page.losses.cut.first_line, 6);
  EXPECT_EQ(page.losses.dropped.count, 3);
  EXPECT_EQ(page.losses.dropped.first_line, 2);
  EXPECT_EQ(page.losses.tabbed.count, 2);
  EXPECT_EQ(page.losses.tabbed.first_line, 7);

  // Without the dot commands every line is a body line: none dropped, and
  // the margin stays 20 (lines 6, 9 and 10 cut).
  Writes as_text = LayOutFrom(page, text, false);
  EXPECT_EQ(page.losses.dropped.count, 0);
  EXPECT_EQ(page.losses.cut.count, 3);
  EXPECT_EQ(page.losses.cut.first_line, 6);
  Writes want;
  AddHeaderArea(want, 1);
  for (const std::string& line : lines) want.push_back(Body(line));
  want.push_back(kFf);
  EXPECT_EQ(as_text, want);
}

}  // namespace

}  // namespace ljprint
