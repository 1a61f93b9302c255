#include "ljprint/plain_lines.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ljprint/text_source.h"
#include "tests/support/temp_files.h"

namespace ljprint {

namespace {

constexpr common::Site kTestSite{0x00FF, 0x0002};

// A text and the printer files of one test.
struct PrintSetUp {
  std::string dir = test_support::MakeTempDir();
  std::unique_ptr<common::TextFile> text = std::make_unique<common::TextFile>();
  std::unique_ptr<PrinterBuffer> block = std::make_unique<PrinterBuffer>();
  PrinterStream printer;
  PageState page;
  InputLine spare;
};

// Opens `content` as the text and the printer file `name`, gathered or
// written a printer write at a time.
void Start(PrintSetUp& run, const std::string& content, common::LineEnds ends,
           const std::string& name, bool gathered) {
  test_support::WriteFileBytes(run.dir + "/text", content);
  common::OpenTextFile(*run.text, run.dir + "/text", kTestSite);
  common::UseLineEnds(*run.text, ends);
  run.printer = PrinterStream{};
  run.printer.name = "printer";
  OpenPrinter(run.printer, (run.dir + "/" + name).c_str());
  ASSERT_GE(run.printer.fd, 0);
  if (gathered) GatherPrinterStream(run.printer, *run.block);
  ResetPageState(run.page);
}

// What a whole print of a text left behind.
struct Printed {
  std::string stream;
  TextLosses losses;
  int page_number = 0;
  int line_count = 0;
  std::size_t lines_read = 0;
  std::size_t first_lone_lf_line = 0;
};

// Prints `content` whole by PrintText or, with `baseline`, by its steps
// with the lines in the buffer printed by the baseline loop (SSE2),
// whatever the processor has.
Printed PrintWhole(const std::string& content, common::LineEnds ends,
                   bool gathered, bool dot_commands_on, bool baseline = false) {
  PrintSetUp run;
  Start(run, content, ends, "out", gathered);
  run.page.dot_commands_on = dot_commands_on;
  if (baseline) {
    do {
      PrintLinesInBufferBaseline(run.page, *run.text, run.printer);
    } while (
        PrintNextLine(run.page, *run.text, run.spare, run.printer, kTestSite));
    FinishText(run.page, run.printer);
  } else {
    PrintText(run.page, *run.text, run.spare, run.printer, kTestSite);
  }
  FlushPrinter(run.printer);
  close(run.printer.fd);
  common::CloseTextFile(*run.text, kTestSite);
  return {test_support::ReadFileBytes(run.dir + "/out"),
          run.page.losses,
          run.page.page_number,
          run.page.line_count,
          run.text->lines_read,
          run.text->first_lone_lf_line};
}

void ExpectSameTally(const LineTally& gathered, const LineTally& direct,
                     const char* what) {
  EXPECT_EQ(gathered.count, direct.count) << what;
  EXPECT_EQ(gathered.first_line, direct.first_line) << what;
}

std::string Repeated(std::size_t count, char c, const std::string& end) {
  return std::string(count, c) + end;
}

// The gathered stream, where the plain lines take their own loop, is the
// stream of one printer write at a time, where every line goes through
// HandleLine; so are the warnings' counts and the state left behind. The
// texts put lines on every edge of the loop's conditions.
TEST(PlainLinesTest, SameAsLineByLine) {
  std::string around_window;  // lengths about the window, margins 0 and 20
  for (const char* margin : {".LM 0\r\n", ".LM 20\r\n", ".LM 6\r\n"}) {
    around_window += margin;
    for (std::size_t n = 105; n <= 135; ++n) {
      around_window += Repeated(n, 'w', "\r\n");
    }
  }
  std::string tabs;  // a tab first, last before the line end, at the edge
  for (std::size_t n : {0u, 1u, 50u, 112u, 113u, 126u, 127u, 130u}) {
    tabs += "\t" + Repeated(n, 't', "\r\n");
    tabs += Repeated(n, 't', "\t\r\n");
    tabs += "x\r\n";
  }
  std::string long_lines;
  for (std::size_t n : {128u, 200u, 254u, 255u, 256u, 300u, 700u}) {
    long_lines += Repeated(n, 'l', "\r\n") + "short\r\n";
  }
  std::string pages;  // page ends, commands, dropped dot lines, margins
  for (int i = 0; i < 400; ++i) {
    pages += "line " + std::to_string(i) + "\r\n";
    if (i % 37 == 0) pages += ".\r\n..\r\n.x\r\n";
    if (i % 53 == 0) pages += ".FF\r\n";
    if (i % 61 == 0)
      pages +=
          ".LM 200\r\nwide\r\n\r\n.LM 133\r\n\r\nx\r\n.LM 134\r\n\r\n"
          ".LM 127\r\nwider\r\n.LM 5\r\n";
    if (i % 89 == 0) pages += ".NP\r\n.TT Title\r\n.PN 7\r\n";
  }
  std::string controls =
      "back\bspace\r\nnon-ASCII \xe9\xff\x80\r\nesc\x1b[1m\r\n"
      "nul\0byte\r\nend\x19\r\n";
  controls.insert(controls.find("nul") + 3, 1, '\0');
  std::string many;  // several blocks of the stream
  for (int i = 0; i < 6000; ++i)
    many += Repeated(static_cast<std::size_t>(i % 90), 'm', "\r\n");
  struct Case {
    const char* what;
    std::string text;
    common::LineEnds ends = common::LineEnds::kDos;
  } cases[] = {
      {"lines about the window", around_window},
      {"tabs", tabs},
      {"lines longer than the window", long_lines},
      {"pages and commands", pages},
      {"control characters", controls},
      {"several blocks of the stream", many},
      {"CR line ends", "one\rtwo\r\rthree\rfour"},
      {"LF in DOS text", "one\r\ntwo\nthree\r\nfour\nfive\r\n"},
      {"LF line ends", "one\ntwo\n\nthree\r\nfour\rfive\n",
       common::LineEnds::kLf},
      {"LF first decides", "one\ntwo\nthree\r\n", common::LineEnds::kAuto},
      {"CR LF first decides", "one\r\ntwo\nthree\r\n", common::LineEnds::kAuto},
      {"Ctrl-Z", "one\r\ntwo\r\nth\x1aree\r\nfour\r\n"},
      {"Ctrl-Z at a line's start", "one\r\n\x1atwo\r\n"},
      {"no line end at the end", "one\r\ntwo"},
      {"empty lines", "\r\n\r\n\r\n\r\n"},
  };
  for (const Case& c : cases) {
    for (bool dots : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (dots ? "" : ", no dot commands"));
      Printed direct = PrintWhole(c.text, c.ends, false, dots);
      Printed gathered = PrintWhole(c.text, c.ends, true, dots);
      EXPECT_TRUE(gathered.stream == direct.stream);
      EXPECT_EQ(gathered.stream.size(), direct.stream.size());
      ExpectSameTally(gathered.losses.cut, direct.losses.cut, "cut");
      ExpectSameTally(gathered.losses.dropped, direct.losses.dropped,
                      "dropped");
      ExpectSameTally(gathered.losses.tabbed, direct.losses.tabbed, "tabbed");
      EXPECT_EQ(gathered.page_number, direct.page_number);
      EXPECT_EQ(gathered.line_count, direct.line_count);
      EXPECT_EQ(gathered.lines_read, direct.lines_read);
      EXPECT_EQ(gathered.first_lone_lf_line, direct.first_lone_lf_line);
    }
  }
}

// The same where the first read's block ends at each place of a few lines:
// in a line, between a CR and its LF, right after a line end.
TEST(PlainLinesTest, SameAsLineByLineWhereverTheBlockEnds) {
  const std::string tail = "ab\r\ncd\r\n" + Repeated(120, 'e', "\r\n") +
                           "\tf\r\n" + Repeated(10, 'g', "\r\n");
  for (std::size_t before = 0; before <= tail.size(); ++before) {
    SCOPED_TRACE(before);
    std::string text =
        Repeated(common::kTextBufferSize - before - 2, 'p', "\r\n") + tail;
    // The first line ends the first block's first line; cut at 255.
    Printed direct = PrintWhole(text, common::LineEnds::kDos, false, true);
    Printed gathered = PrintWhole(text, common::LineEnds::kDos, true, true);
    ASSERT_TRUE(gathered.stream == direct.stream);
    EXPECT_EQ(gathered.lines_read, direct.lines_read);
    ExpectSameTally(gathered.losses.tabbed, direct.losses.tabbed, "tabbed");
  }
}

// The loop takes plain lines, hands a dot line or a line cut at the
// page's edge to HandleLine in place, and stops before the first line it
// cannot take, which HandleLine then gets from the line-by-line path.
TEST(PlainLinesTest, StopsBeforeTheFirstLineItCannotTake) {
  struct Case {
    const char* what;
    std::string after;  // the text after two plain lines
    bool in_place;      // the line after them goes to HandleLine in place
    common::LineEnds ends = common::LineEnds::kDos;
  } cases[] = {
      {"a dot line", ".LM 5\r\nz\r\n", true},
      {"a dropped dot line", ".\r\nz\r\n", true},
      {"past the right edge", Repeated(114, 'r', "\r\nz\r\n"), true},
      {"a tab", "a\tb\r\nz\r\n", false},
      {"a backspace", "a\bb\r\nz\r\n", false},
      {"past the window", Repeated(200, 'r', "\r\nz\r\n"), false},
      {"a lone LF of DOS text", "a\nb\r\nz\r\n", false},
      {"Ctrl-Z",
       "\x1a"
       "z\r\n",
       false},
      {"the last line of the buffer", "z", false},
      {"a line end the buffer ends with", "z\r", false},
  };
  const std::string plain = std::string(20, ' ') + "one\r\n" +
                            std::string(20, ' ') + std::string(113, 'k') +
                            "\r\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PrintSetUp run;
    Start(run, "one\r\n" + Repeated(113, 'k', "\r\n") + c.after, c.ends, "out",
          true);
    run.page.first_page_pending = false;
    ASSERT_FALSE(common::AtEndOfText(*run.text, kTestSite));  // the read
    PrintLinesInBuffer(run.page, *run.text, run.printer);
    // "z", the buffer's last line, is left in any case.
    EXPECT_EQ(run.text->lines_read, c.in_place ? 3u : 2u);
    std::string block(run.block->bytes, run.block->used);
    if (c.in_place) {
      EXPECT_EQ(block.substr(0, plain.size()), plain);
    } else {
      EXPECT_EQ(run.page.line_count, 2);
      EXPECT_EQ(block, plain);
    }
    close(run.printer.fd);
  }
  // A page's last line goes to HandleLine in place, which ends the page;
  // nor does the loop take a page's first line (its header comes first),
  // nor print where the stream is not gathered.
  for (int line_count : {-1, kLinesPerPage - 1}) {
    PrintSetUp run;
    Start(run, "one\r\ntwo\r\n", common::LineEnds::kDos, "out", true);
    run.page.first_page_pending = line_count < 0;
    run.page.line_count = static_cast<std::int16_t>(std::max(line_count, 0));
    ASSERT_FALSE(common::AtEndOfText(*run.text, kTestSite));
    PrintLinesInBuffer(run.page, *run.text, run.printer);
    EXPECT_EQ(run.text->lines_read, line_count < 0 ? 0u : 1u) << line_count;
    if (line_count >= 0) {
      EXPECT_EQ(run.page.line_count, 0);
    }
    close(run.printer.fd);
  }
  PrintSetUp run;
  Start(run, "one\r\ntwo\r\n", common::LineEnds::kDos, "out", false);
  run.page.first_page_pending = false;
  ASSERT_FALSE(common::AtEndOfText(*run.text, kTestSite));
  PrintLinesInBuffer(run.page, *run.text, run.printer);
  EXPECT_EQ(run.text->lines_read, 0u);
  close(run.printer.fd);
}

// PrintLinesInBuffer hands dot lines and cut lines to HandleLine in place,
// with the margin they set, and stops before the first line it cannot take.
TEST(PlainLinesTest, LinesInBufferTakesCommandsAndStopsBeforeATab) {
  for (bool baseline : {false, true}) {
    SCOPED_TRACE(baseline);
    PrintSetUp run;
    Start(run,
          "one\r\n.LM 5\r\ntwo\r\n.x\r\n.LM 130\r\nfour\r\n"
          "a\tb\r\nz\r\n",
          common::LineEnds::kDos, "out", true);
    run.page.first_page_pending = false;
    ASSERT_FALSE(common::AtEndOfText(*run.text, kTestSite));  // the read
    if (baseline) {
      PrintLinesInBufferBaseline(run.page, *run.text, run.printer);
    } else {
      PrintLinesInBuffer(run.page, *run.text, run.printer);
    }
    EXPECT_EQ(run.text->lines_read, 6u);
    EXPECT_EQ(run.page.line_count, 3);
    EXPECT_EQ(run.page.left_margin.length, 130);
    EXPECT_EQ(run.page.losses.dropped.first_line, 4);
    EXPECT_EQ(run.page.losses.cut.first_line, 6);
    EXPECT_EQ(std::string(run.block->bytes, run.block->used),
              std::string(20, ' ') + "one\r\n" + std::string(5, ' ') +
                  "two\r\n" + std::string(130, ' ') + "four\r\n");
    close(run.printer.fd);
  }
}

// One window's search serves the lines that end in it: texts whose second
// line ends on either side of the first line's window (its CR or LF the
// window's last bytes or the first past it), or holds a tab or a lone CR
// there, or is followed by a line that begins with a tab; short lines of every
// length; both loops (AVX2 where the processor has it, and the baseline) print
// the line-by-line stream.
TEST(PlainLinesTest, BothLoopsSameAsLineByLineAtTheWindowsEdges) {
  std::string edges;
  for (std::size_t first = 0; first < 128; first += 3) {
    for (std::size_t end = 100; end <= 131; ++end) {
      if (end < first + 2) continue;
      std::size_t second = end - first - 2;  // its CR at `end` from the start
      edges += Repeated(first, 'a', "\r\n") + Repeated(second, 'b', "\r\n");
      if (end % 2 == 0) edges += "\tt\r\n";  // a candidate first
      if (end % 3 == 0) edges += Repeated(second / 2, 'c', "\tc\r\n");
      if (end % 4 == 0) edges += Repeated(second, 'd', "\rd\r\n");
    }
  }
  std::string commands;  // dot lines, page ends and cut lines among plain ones
  for (int i = 0; i < 2000; ++i) {
    commands += Repeated(static_cast<std::size_t>((i * 13) % 90), 'p', "\r\n");
    if (i % 7 == 0) commands += ".LM " + std::to_string(i % 60) + "\r\n";
    if (i % 11 == 0) commands += ".x\r\n.\r\n";
    if (i % 97 == 0) commands += ".FF\r\n.TT T" + std::to_string(i) + "\r\n";
    if (i % 89 == 0) commands += ".LM 140\r\nover\r\n\r\n.LM 3\r\n";
  }
  std::string short_lines;
  for (int i = 0; i < 3000; ++i) {
    short_lines += Repeated(static_cast<std::size_t>((i * 7) % 23), 's',
                            i % 97 == 0 ? "\r" : "\r\n");
  }
  struct Case {
    const char* what;
    std::string text;
    common::LineEnds ends = common::LineEnds::kDos;
  } cases[] = {
      {"lines about the window's end", edges},
      {"short lines", short_lines},
      {"commands among plain lines", commands},
      {"a lone LF", std::string(short_lines).replace(10, 1, "\n"),
       common::LineEnds::kAuto},
  };
  for (const Case& c : cases) {
    for (bool dots : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (dots ? "" : ", no dot commands"));
      Printed direct = PrintWhole(c.text, c.ends, false, dots);
      Printed widest = PrintWhole(c.text, c.ends, true, dots);
      Printed baseline = PrintWhole(c.text, c.ends, true, dots, true);
      for (const Printed* gathered : {&widest, &baseline}) {
        EXPECT_TRUE(gathered->stream == direct.stream);
        EXPECT_EQ(gathered->stream.size(), direct.stream.size());
        ExpectSameTally(gathered->losses.tabbed, direct.losses.tabbed,
                        "tabbed");
        ExpectSameTally(gathered->losses.cut, direct.losses.cut, "cut");
        ExpectSameTally(gathered->losses.dropped, direct.losses.dropped,
                        "dropped");
        EXPECT_EQ(gathered->page_number, direct.page_number);
        EXPECT_EQ(gathered->line_count, direct.line_count);
        EXPECT_EQ(gathered->lines_read, direct.lines_read);
      }
    }
  }
}

}  // namespace

}  // namespace ljprint
