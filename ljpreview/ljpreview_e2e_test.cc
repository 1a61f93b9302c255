// Runs of the built ljpreview on printer streams made by ljprint's page
// layout: the text of the pages against a model of the stream, the words
// of the PDF where the stream puts them (pdftotext, pdfinfo, pdffonts of
// poppler-utils), the ink of the PNG images cell by cell, and the errors.
#include <cairo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/character_sets.h"
#include "ljpreview/page_model.h"
#include "ljpreview/symbol_sets.h"
#include "ljprint/printer_codes.h"
#include "tests/support/preview_support.h"
#include "tests/support/pty_session.h"

namespace ljpreview {

namespace {

// 16.66 characters an inch make a column 4.32 points wide. The PDF test multiplies by it to place
// words and the PNG test divides by it to find the cell of a pixel.
constexpr double kCell = 72 / 16.66;  // points per column after the set-up
constexpr double kLine = 9;           // points per line
constexpr double kTop = 36;           // top margin: the first line's cell

// A job with every kind of line: headers with a title and page numbers,
// margins, dot commands, three pages.
std::string GeneratedText() {
  // The 160 rows at 75 lines a page give pages of 75, 75 and 10 rows; the dot commands among them
  // take no line. The left margin goes from 8 to 0 at row 40 and to 30 at row 100, so words land
  // in many columns.
  std::vector<std::string> lines{".TT Quarterly figures", ".LM 8"};
  for (int i = 1; i <= 160; ++i) {
    if (i == 40) lines.push_back(".LM 0");
    if (i == 100) lines.push_back(".LM 30");
    std::string line = "row" + std::to_string(i);
    // Row 3 becomes "row3 w0  w1x   w2xx": 3 % 7 words, with gaps of 1, 2 and 3 blanks from (i +
    // w) % 3, so words differ in length and spacing. Every seventh row is its name alone.
    for (int w = 0; w < i % 7; ++w) {
      line += std::string(static_cast<std::size_t>(1 + (i + w) % 3), ' ') +
              "w" + std::to_string(w) +
              std::string(static_cast<std::size_t>(w), 'x');
    }
    lines.push_back(line);
  }
  return test_support::TextOfLines(lines);
}

// A stream on disk for ljpreview and the same bytes in memory for the model, so both work from one
// input. The file lies in the job's own directory, where some tests also count what a run leaves
// behind.
struct Job {
  test_support::TempDirectory dir;
  std::string stream_path;
  std::string stream;
};

// Writes the stream ljprint makes of `text` as LPT1 in a fresh directory.
void MakeJob(Job& job, const std::string& text) {
  job.stream = test_support::JobStream(text);
  job.stream_path = job.dir.File("LPT1");
  test_support::WriteFileBytes(job.stream_path, job.stream);
}

TEST(PreviewTextTest, WorkedExampleAsText) {
  Job job;
  MakeJob(job, test_support::ExampleText());
  test_support::CommandRun result =
      test_support::RunPreview({"--text", job.stream_path});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.err, "");
  // The header ends with the page number: the first page is 1, the second 8, and the third page
  // has no header at all, only blank lines.
  std::string header1 = std::string(118, ' ') + "Report    1\n";
  std::string header8 = std::string(118, ' ') + "Report    8\n";
  EXPECT_EQ(result.out, header1 + "\n\n    First line\n\f" + header8 +
                            "\n\n    Second line\n\f\n\n\n    Third line\n");
  EXPECT_FALSE(std::filesystem::exists(job.stream_path + ".pdf"));
}

TEST(PreviewTextTest, PagesEqualTheModelOfTheStream) {
  // 75 lines fill a page exactly and must not start an empty second page; the 76th line must start
  // one.
  std::vector<std::string> full_page(75, "line");
  std::vector<std::string> page_and_one = full_page;
  page_and_one.push_back("next");
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    const char* paper;
    int columns;
  } cases[] = {
      {"leading .FF",
       {".FF", "first", "second"},
       "letter",
       test_support::kLetterColumns},
      {".NP pages",
       {".NP", "a", ".FF", "b", ".PN 5", ".FF", "c"},
       "letter",
       test_support::kLetterColumns},
      {"margin of 255",
       {".LM 255", "hidden", ".LM 100", "shown", ".LM 300", "x"},
       "letter",
       test_support::kLetterColumns},
      {"lines of 255 characters",
       {std::string(255, 'a'), ".LM 0", std::string(255, 'b')},
       "letter",
       test_support::kLetterColumns},
      {"lines of 255 characters on A4",
       {".LM 0", std::string(255, 'b')},
       "a4",
       test_support::kA4Columns},
      {"4-digit page number on A4",
       {".PN 1234", "text", "more"},
       "a4",
       test_support::kA4Columns},
      {"4-digit page number on Letter",
       {".PN 1234", "text", "more"},
       "letter",
       test_support::kLetterColumns},
      {"form feed inside a line",
       {"before\fafter", "next"},
       "letter",
       test_support::kLetterColumns},
      {"backspace inside a line",
       {"ab\b_c", "\b\bx"},
       "letter",
       test_support::kLetterColumns},
      {"75 lines: no empty final page", full_page, "letter",
       test_support::kLetterColumns},
      {"76 lines", page_and_one, "letter", test_support::kLetterColumns},
      {"only a .FF", {".FF"}, "letter", test_support::kLetterColumns},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Job job;
    MakeJob(job, test_support::TextOfLines(k.lines));
    test_support::CommandRun result = test_support::RunPreview(
        {"--text", "--paper", k.paper, job.stream_path});
    // The expected pages come from the very stream ljpreview reads, with the column count of the
    // case's paper, so a character past the right edge is judged by the same width on both sides.
    std::vector<test_support::ModelPage> pages =
        test_support::ModelPages(job.stream, k.columns);
    // A stream that prints nothing has no model page, and ljpreview then fails with exit code 1
    // rather than 0.
    EXPECT_EQ(result.exit_code, pages.empty() ? 1 : 0) << result.err;
    EXPECT_EQ(result.out, test_support::ModelText(pages));
  }
}

// Every printable character of a symbol set in lines of 32, as UTF-8 and
// as the set's own bytes.
struct SetText {
  // Both lists hold the same characters in the same order: line n here and line n of byte_lines
  // are one line in two encodings.
  std::vector<std::string> utf8_lines;
  std::vector<std::string> byte_lines;
};

SetText EveryCharacterOf(SymbolSet set, const SymbolSetTables& tables) {
  SetText text;
  int count = 0;
  for (int byte = 33; byte < 256; ++byte) {
    char32_t c = tables.set[set].code_point[byte];
    // The test is on the code point, not the byte: byte 128 of Windows Latin 1 is the euro sign
    // U+20AC and is kept, while a byte mapped to U+0080 is left out.
    bool control = c < 0x20 || (c >= 0x7F && c <= 0x9F);
    if (c == 0 || control) continue;
    // Counts only kept characters, so the 1st, 33rd and 65th open new lines and no line is empty.
    if (count++ % 32 == 0) {
      text.utf8_lines.emplace_back();
      text.byte_lines.emplace_back();
    }
    char utf8[4];
    // PutUtf8 fills the buffer and returns the length while the arguments are evaluated, before
    // append reads the buffer. Four bytes hold any UTF-8 character.
    text.utf8_lines.back().append(utf8, common::PutUtf8(utf8, c));
    text.byte_lines.back().push_back(static_cast<char>(byte));
  }
  return text;
}

// ljprint's stream of `text` with `args`, in the locale `lc_all`.
std::string PrintedStream(const std::string& text,
                          const std::vector<std::string>& args,
                          const std::string& lc_all) {
  test_support::TempDirectory dir;
  test_support::WriteFileBytes(dir.File("text"), text);
  test_support::CommandOptions options;
  // LC_ALL overrides the other locale variables, so the result does not depend on the machine's
  // own locale. In C.UTF-8 ljprint takes its input as UTF-8.
  options.environment = {"LC_ALL=" + lc_all};
  std::vector<std::string> all = args;
  all.insert(all.end(), {"-o", "-", dir.File("text")});
  test_support::CommandRun result =
      test_support::RunCommand(DBTOOLS_LJPRINT_PATH, all, dir.path, options);
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.err, "");
  return result.out;
}

TEST(PreviewTextTest, EveryCharacterOfEverySymbolSetComesBack) {
  static SymbolSetTables tables;
  std::string_view missing;
  ASSERT_TRUE(LoadSymbolSets(tables, missing)) << missing;
  for (SymbolSet set = 0; set < kSymbolSetCount; ++set) {
    const common::CharacterSet& characters = SymbolSetCharacters(set);
    SCOPED_TRACE(characters.name);
    SetText text = EveryCharacterOf(set, tables);
    std::string name(characters.name);
    // UTF-8 in, by the locale's default, converted to the set...
    std::string converted =
        PrintedStream(test_support::TextOfLines(text.utf8_lines),
                      {"--symbol-set", name}, "C.UTF-8");
    // ...is the set's own bytes sent as they are, the set selected.
    std::string sent = PrintedStream(test_support::TextOfLines(text.byte_lines),
                                     {"--encoding", name}, "C");
    // Converting UTF-8 and sending the set's own bytes must meet in one stream; a character
    // converted to the wrong byte shows as a difference.
    EXPECT_EQ(converted, sent);
    std::string selection = "\x1b(" + std::string(characters.symbol_set);
    // The escape sequence that selects the set, ESC (8U for Roman-8, has to begin at offset 16 of
    // the stream.
    EXPECT_EQ(converted.substr(16, selection.size()), selection);

    Job job;
    job.stream_path = job.dir.File("LPT1");
    test_support::WriteFileBytes(job.stream_path, converted);
    test_support::CommandRun result =
        test_support::RunPreview({"--text", job.stream_path});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    // Default layout: the header behind 120 blanks, two blank lines, then the text behind a margin
    // of 20 blanks. The lines come back in UTF-8 whatever set carried them.
    std::string want = std::string(120, ' ') + "PAGE    1\n\n\n";
    for (const std::string& line : text.utf8_lines) {
      want += std::string(20, ' ') + line + "\n";
    }
    EXPECT_EQ(result.out, want);
  }
}

TEST(PreviewTextTest, FourDigitPageNumberLosesItsLastDigitOnA4) {
  Job job;
  MakeJob(job, test_support::TextOfLines({".PN 1234", "text", "more"}));
  test_support::CommandRun a4 =
      test_support::RunPreview({"--text", "--paper", "a4", job.stream_path});
  test_support::CommandRun letter =
      test_support::RunPreview({"--text", job.stream_path});
  // Only the header line is compared. "PAGE  1234" behind 120 blanks takes 130 columns; A4 has one
  // column fewer, so its last digit falls off.
  EXPECT_EQ(a4.out.substr(0, a4.out.find('\n')),
            std::string(120, ' ') + "PAGE  123");
  EXPECT_EQ(letter.out.substr(0, letter.out.find('\n')),
            std::string(120, ' ') + "PAGE  1234");
}

TEST(PreviewTextTest, PaperFollowsTheSystemUnlessChosen) {
  Job job;
  // The four-digit page number is what makes the two papers give different text, so the output
  // shows which paper a run has used.
  MakeJob(job, test_support::TextOfLines({".PN 1234", "text", "more"}));
  test_support::TempDirectory dir;
  // The paper name has a comment line, an empty line and leading blanks before it, all of which
  // ljpreview must pass over.
  test_support::WriteFileBytes(dir.File("a4"), "# this office\n\n  a4\n");
  test_support::WriteFileBytes(dir.File("letter"), "letter\n");
  test_support::WriteFileBytes(dir.File("upper"), "A4\n");
  const std::string a4 = "PAPERCONF=" + dir.File("a4");
  std::string a4_pages =
      test_support::RunPreview({"--text", "--paper", "a4", job.stream_path})
          .out;
  std::string letter_pages =
      test_support::RunPreview({"--text", "--paper", "letter", job.stream_path})
          .out;
  ASSERT_NE(a4_pages, letter_pages);
  struct Case {
    const char* name;
    // An empty PAPERSIZE counts as not set, so that the file named by PAPERCONF decides. The cases
    // about the file set it empty, or a value from the machine running the test could win over the
    // file.
    std::vector<std::string> environment;
    std::vector<std::string> options;
    bool on_a4;
    const char* warning;
  } cases[] = {
      {"PAPERSIZE", {"PAPERSIZE=a4"}, {}, true, ""},
      {"PAPERSIZE in capitals", {"PAPERSIZE=A4"}, {}, true, ""},
      {"PAPERSIZE before the file", {"PAPERSIZE=letter", a4}, {}, false, ""},
      {"the file", {"PAPERSIZE=", a4}, {}, true, ""},
      {"the file in capitals",
       {"PAPERSIZE=", "PAPERCONF=" + dir.File("upper")},
       {},
       true,
       ""},
      {"a file naming letter",
       {"PAPERSIZE=", "PAPERCONF=" + dir.File("letter")},
       {},
       false,
       ""},
      {"no such file",
       {"PAPERSIZE=", "PAPERCONF=" + dir.File("none")},
       {},
       false,
       ""},
      {"--paper wins", {"PAPERSIZE=a4"}, {"--paper", "letter"}, false, ""},
      {"--paper wins over the file",
       {"PAPERSIZE=", a4},
       {"--paper", "letter"},
       false,
       ""},
      {"an unknown paper",
       {"PAPERSIZE=legal"},
       {},
       false,
       "ljpreview: PAPERSIZE: paper legal is not letter or a4: letter is "
       "used\n"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    std::vector<std::string> arguments = k.options;
    arguments.insert(arguments.end(), {"--text", job.stream_path});
    test_support::CommandRun result =
        test_support::RunPreview(arguments, "", ".", k.environment);
    EXPECT_EQ(result.exit_code, 0) << result.err;
    // Compared in full, so the cases without a warning also show that nothing is said. An unknown
    // paper name is no failure: the run warns, uses letter and exits with 0.
    EXPECT_EQ(result.err, k.warning);
    EXPECT_EQ(result.out, k.on_a4 ? a4_pages : letter_pages);
  }
}

// A job that prints no page (an empty text, form feeds alone) writes
// nothing and says so with exit code 1: an earlier PDF or PNG under the
// names asked for is left as it was, and must not pass for its preview.
TEST(PreviewTextTest, JobOfNoPageWritesNothingAndFails) {
  Job job;
  MakeJob(job, "");
  test_support::CommandRun result =
      test_support::RunPreview({"--text", job.stream_path});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_NE(
      result.err.find("nothing is printed on any page: no output written"),
      std::string::npos)
      << result.err;

  // Three form feeds alone print no character, so no page is made. Both outputs are asked for at
  // once, because neither may be created or replaced before a first page exists.
  test_support::WriteFileBytes(job.dir.File("blank.pcl"), "\f\f\f");
  test_support::WriteFileBytes(job.dir.File("old.pdf"), "earlier");
  std::filesystem::create_directory(job.dir.File("pages"));
  test_support::WriteFileBytes(job.dir.File("pages/page-0001.png"), "earlier");
  result = test_support::RunPreview(
      {"-o", "old.pdf", "--png", "pages", "blank.pcl"}, "", job.dir.path);
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.err,
            "ljpreview: blank.pcl: nothing is printed on any page: no output "
            "written\n");
  EXPECT_EQ(test_support::ReadFileBytes(job.dir.File("old.pdf")), "earlier");
  EXPECT_EQ(test_support::ReadFileBytes(job.dir.File("pages/page-0001.png")),
            "earlier");
}

// One word of pdftotext -bbox.
struct PdfWord {
  // Pages count from 1; x and y are points from the left and the top edge of the page.
  int page = 0;
  double x = 0, y = 0;  // xMin, yMin
  std::string text;
};

struct PdfText {
  double width = 0, height = 0;
  int pages = 0;
  std::vector<PdfWord> words;
};

// The number in the attribute `name="..."` of `line`; -1 when absent.
double Attribute(const std::string& line, const std::string& name) {
  // The blank in front keeps a longer attribute name with the same ending from matching. In
  // xMin="18.0" the number starts 7 characters after that blank's position: the name's 4 plus
  // blank, equals sign and quote. stod stops at the closing quote.
  std::size_t at = line.find(" " + name + "=\"");
  if (at == std::string::npos) return -1;
  return std::stod(line.substr(at + name.size() + 3));
}

PdfText ReadPdfText(const std::string& pdf) {
  test_support::CommandRun result =
      test_support::RunCommand(PDFTOTEXT_PATH, {"-bbox", pdf, "-"}, ".");
  EXPECT_EQ(result.exit_code, 0) << result.err;
  PdfText text;
  std::istringstream lines(result.out);
  for (std::string line; std::getline(lines, line);) {
    // pdftotext writes a page's tag before its words, one element to a line, so the running page
    // count is also the page number of each word that follows. Width and height are left from the
    // last page.
    if (line.find("<page ") != std::string::npos) {
      ++text.pages;
      text.width = Attribute(line, "width");
      text.height = Attribute(line, "height");
    } else if (line.find("<word ") != std::string::npos) {
      std::size_t start = line.find('>') + 1;
      std::string word = line.substr(start, line.find("</word>") - start);
      text.words.push_back(
          {text.pages, Attribute(line, "xMin"), Attribute(line, "yMin"), word});
    }
  }
  return text;
}

// The words of the model's pages with the positions their columns and
// lines give.
std::vector<PdfWord> ModelWords(
    const std::vector<test_support::ModelPage>& pages, double left) {
  std::vector<PdfWord> words;
  for (std::size_t p = 0; p < pages.size(); ++p) {
    for (std::size_t line = 0; line < pages[p].size(); ++line) {
      const std::string& row = pages[p][line];
      // Cuts the row at blanks. In "  ab c" the words start at columns 2 and 5, so with a left
      // edge of 18 points "ab" is expected at 18 + 2 * 4.32 = 26.64.
      for (std::size_t at = 0;
           (at = row.find_first_not_of(' ', at)) != std::string::npos;) {
        std::size_t end = std::min(row.find(' ', at), row.size());
        words.push_back({static_cast<int>(p + 1), left + at * kCell,
                         kTop + line * kLine, row.substr(at, end - at)});
        at = end;
      }
    }
  }
  return words;
}

// Every word at the column and line the stream puts it: x exactly, y the
// same distance above the baseline for all.
void ExpectWordsWhereTheStreamPutsThem(PdfText pdf,
                                       std::vector<PdfWord> expected) {
  // pdftotext gives the words in its own reading order.
  auto in_page_order = [](const PdfWord& a, const PdfWord& b) {
    if (a.page != b.page) return a.page < b.page;
    // Lines are 9 points apart, so a difference of up to 1 point still counts as the same line and
    // x decides.
    if (std::abs(a.y - b.y) > 1) return a.y < b.y;
    return a.x < b.x;
  };
  std::sort(pdf.words.begin(), pdf.words.end(), in_page_order);
  std::sort(expected.begin(), expected.end(), in_page_order);
  // An ASSERT, because the loop below indexes both lists with one counter, and pdf.words[0] must
  // exist when expected is not empty.
  ASSERT_EQ(pdf.words.size(), expected.size());
  // The first word gives the distance from the top of its cell to the top of its box, and every
  // other word must show the same, whatever the font's exact height. It has to lie between 0 and
  // 6.75 points of the 9-point line.
  double rise = expected.empty() ? 0 : pdf.words[0].y - expected[0].y;
  EXPECT_GT(rise, 0);
  EXPECT_LT(rise, kLine * 0.75);  // the glyph's top lies below the cell's
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].text);
    EXPECT_EQ(pdf.words[i].text, expected[i].text);
    EXPECT_EQ(pdf.words[i].page, expected[i].page);
    // cairo writes glyph offsets in thousandths of an em: within 0.02 pt.
    EXPECT_NEAR(pdf.words[i].x, expected[i].x, 0.02);
    EXPECT_NEAR(pdf.words[i].y - expected[i].y, rise, 0.01);
  }
}

TEST(PreviewPdfTest, WordsOfTheWorkedExampleAndOfAGeneratedJob) {
  struct Case {
    const char* name;
    std::string text;
    const Paper* paper;
    int columns;
    int pages;
  } cases[] = {
      {"worked example", test_support::ExampleText(), &kLetterPaper,
       test_support::kLetterColumns, 3},
      {"generated job", GeneratedText(), &kLetterPaper,
       test_support::kLetterColumns, 3},
      {"generated job on A4", GeneratedText(), &kA4Paper,
       test_support::kA4Columns, 3},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Job job;
    MakeJob(job, k.text);
    std::string pdf = job.dir.File("job.pdf");
    test_support::CommandRun result = test_support::RunPreview(
        {"-o", pdf, "--paper", std::string(k.paper->name), job.stream_path});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    PdfText text = ReadPdfText(pdf);
    EXPECT_EQ(text.pages, k.pages);
    EXPECT_NEAR(text.width, k.paper->width, 0.01);
    EXPECT_NEAR(text.height, k.paper->height, 0.01);
    std::vector<test_support::ModelPage> pages =
        test_support::ModelPages(job.stream, k.columns);
    ExpectWordsWhereTheStreamPutsThem(text,
                                      ModelWords(pages, k.paper->logical_left));
  }
}

TEST(PreviewPdfTest, WordsInTheSelectedSymbolSet) {
  Job job;
  job.stream_path = job.dir.File("LPT1");
  test_support::WriteFileBytes(
      job.stream_path,
      PrintedStream(test_support::TextOfLines(
                        {"Caf\xC3\xA9 \xE2\x95\x94\xE2\x95\x90\xE2\x95\x97",
                         "\xC5\x81\xC3\xB3"
                         "d\xC5\xBA"}),
                    {"--symbol-set", "cp852"}, "C.UTF-8"));
  std::string pdf = job.dir.File("job.pdf");
  test_support::CommandRun result =
      test_support::RunPreview({"-o", pdf, job.stream_path});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  std::vector<std::string> words;
  for (const PdfWord& word : ReadPdfText(pdf).words) words.push_back(word.text);
  std::sort(words.begin(), words.end());
  // Bytewise order puts the header's "1" and "PAGE" among the ASCII starts, before the words that
  // begin with a UTF-8 lead byte. The literals are split before d, which the hex escape would
  // otherwise swallow as another digit.
  EXPECT_EQ(words,
            (std::vector<std::string>{"1", "Caf\xC3\xA9", "PAGE",
                                      "\xC5\x81\xC3\xB3"
                                      "d\xC5\xBA",
                                      "\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97"}));
}

TEST(PreviewPdfTest, PdfInfoAndEmbeddedFont) {
  Job job;
  MakeJob(job, test_support::ExampleText());
  test_support::CommandRun result =
      test_support::RunPreview({job.stream_path});  // LPT1.pdf by default
  ASSERT_EQ(result.exit_code, 0) << result.err;
  std::string pdf = job.stream_path + ".pdf";
  test_support::CommandRun info =
      test_support::RunCommand(PDFINFO_PATH, {pdf}, ".");
  EXPECT_NE(info.out.find("Pages:           3\n"), std::string::npos)
      << info.out;
  EXPECT_NE(info.out.find("Page size:       612 x 792 pts (letter)"),
            std::string::npos)
      << info.out;
  test_support::CommandRun fonts =
      test_support::RunCommand(PDFFONTS_PATH, {pdf}, ".");
  // name, type, encoding, then embedded, subset, ToUnicode: yes yes yes.
  std::istringstream words(fonts.out.substr(fonts.out.find("+DejaVuSansMono")));
  // Reading starts at the plus sign behind the subset tag, so column 0 is the rest of the name, 1
  // the type, 2 the encoding and 3 to 5 the three flags. This works as long as type and encoding
  // are single words.
  std::vector<std::string> columns(6);
  for (std::string& column : columns) words >> column;
  EXPECT_EQ(columns[1], "TrueType") << fonts.out;
  EXPECT_EQ(columns[3] + columns[4] + columns[5], "yesyesyes") << fonts.out;
}

TEST(PreviewPdfTest, TwoRunsGiveTheSameBytes) {
  Job job;
  MakeJob(job, GeneratedText());
  std::string a = job.dir.File("a.pdf"), b = job.dir.File("b.pdf");
  ASSERT_EQ(test_support::RunPreview({"-o", a, job.stream_path}).exit_code, 0);
  ASSERT_EQ(test_support::RunPreview({"-o", b, job.stream_path}).exit_code, 0);
  std::string first = test_support::ReadFileBytes(a);
  // Two empty or broken files would be equal as well; the size shows that there is something to
  // compare.
  EXPECT_GT(first.size(), 1000u);
  EXPECT_TRUE(first == test_support::ReadFileBytes(b));
}

TEST(PreviewPdfTest, StandardInputGivesPreviewPdfAndDashTheStandardOutput) {
  Job job;
  MakeJob(job, test_support::ExampleText());
  test_support::CommandRun result =
      test_support::RunPreview({}, job.stream_path, job.dir.path);
  EXPECT_EQ(result.exit_code, 0) << result.err;
  std::string file = test_support::ReadFileBytes(job.dir.File("preview.pdf"));
  EXPECT_EQ(file.substr(0, 5), "%PDF-");
  // The first dash is the value of -o, the second the STREAM; the PDF on the standard output must
  // match the file byte for byte.
  test_support::CommandRun piped =
      test_support::RunPreview({"-o", "-", "-"}, job.stream_path);
  EXPECT_EQ(piped.exit_code, 0);
  EXPECT_TRUE(piped.out == file);
}

// Ink of a PNG image, read back with cairo.
struct Image {
  // Owned by the Image, and data points into its pixels, so an Image is passed by reference: a
  // copy would destroy the surface a second time.
  cairo_surface_t* surface = nullptr;
  int width = 0, height = 0, stride = 0;
  const unsigned char* data = nullptr;
  ~Image() {
    if (surface != nullptr) cairo_surface_destroy(surface);
  }
  // Darkness 0 (white) to 255 (black) of a pixel.
  int Ink(int x, int y) const {
    // Four bytes a pixel, of which the first three are the colours on a little-endian machine.
    // Black gives 255 - 0 = 255, white 255 - 255 = 0.
    const unsigned char* p = data + y * stride + x * 4;
    return 255 - (p[0] + p[1] + p[2]) / 3;
  }
};

void ReadImage(Image& image, const std::string& path) {
  image.surface = cairo_image_surface_create_from_png(path.c_str());
  // cairo returns a surface in an error state, not null, for a missing file, so the status is
  // asked before the size and the pixels.
  ASSERT_EQ(cairo_surface_status(image.surface), CAIRO_STATUS_SUCCESS) << path;
  image.width = cairo_image_surface_get_width(image.surface);
  image.height = cairo_image_surface_get_height(image.surface);
  image.stride = cairo_image_surface_get_stride(image.surface);
  image.data = cairo_image_surface_get_data(image.surface);
}

// Whether the model page has a non-blank character at `line`, `column`.
bool Printed(const test_support::ModelPage& page, long line, long column) {
  // Ink left of or above the first cell gives negative numbers, and a page has only as many rows
  // as its text; any place outside counts as blank.
  if (line < 0 || column < 0 || line >= static_cast<long>(page.size())) {
    return false;
  }
  const std::string& row = page[static_cast<std::size_t>(line)];
  return column < static_cast<long>(row.size()) &&
         row[static_cast<std::size_t>(column)] != ' ';
}

// Every printed cell holds ink, and every inked pixel lies in a printed
// cell (within a pixel of its edge, for the anti-aliasing).
void ExpectInkOnPrintedCells(const Image& image,
                             const test_support::ModelPage& page, double scale,
                             double left) {
  auto cell_of = [&](double x_pt, double y_pt, long& line, long& column) {
    // floor and not a cast alone: 2 points left of the margin is -2 / 4.32 = -0.46, which must
    // become column -1, while a cast would give column 0.
    column = static_cast<long>(std::floor((x_pt - left) / kCell));
    line = static_cast<long>(std::floor((y_pt - kTop) / kLine));
  };
  int stray = 0;
  std::map<std::pair<long, long>, int> ink_in_cell;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      // Pixels less than about a quarter dark are left out as the faint edge of anti-aliasing.
      if (image.Ink(x, y) < 64) continue;
      bool near_printed = false;
      // Tries the pixel and its eight neighbours, each at its centre (the 0.5), turned into points
      // by the scale; one of them in a printed cell is enough.
      for (int dy = -1; dy <= 1 && !near_printed; ++dy) {
        for (int dx = -1; dx <= 1 && !near_printed; ++dx) {
          long line, column;
          cell_of((x + 0.5 + dx) / scale, (y + 0.5 + dy) / scale, line, column);
          near_printed = Printed(page, line, column);
        }
      }
      // Only the first five stray pixels are reported one by one; the rest are still counted for
      // the check below.
      if (!near_printed && ++stray <= 5) {
        ADD_FAILURE() << "ink outside the printed cells at pixel " << x << ","
                      << y;
      }
      long line, column;
      cell_of((x + 0.5) / scale, (y + 0.5) / scale, line, column);
      ++ink_in_cell[{line, column}];
    }
  }
  EXPECT_EQ(stray, 0);
  for (std::size_t line = 0; line < page.size(); ++line) {
    for (std::size_t column = 0; column < page[line].size(); ++column) {
      if (page[line][column] == ' ') continue;
      // operator[] gives 0 for a cell that got no ink. The inner parentheses keep the commas from
      // splitting the macro's arguments.
      EXPECT_GT(
          (ink_in_cell[{static_cast<long>(line), static_cast<long>(column)}]),
          0)
          << "no ink in line " << line << " column " << column;
    }
  }
}

TEST(PreviewPngTest, InkExactlyInThePrintedCellsOfEveryPage) {
  Job job;
  // The last line holds a byte with no Roman-8 character: a box.
  MakeJob(job, GeneratedText() + test_support::TextOfLines({"box \xff here"}));
  std::string dir = job.dir.File("pages");
  test_support::CommandRun result =
      test_support::RunPreview({"--png", dir, "--dpi", "100", job.stream_path});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_FALSE(std::filesystem::exists(job.stream_path + ".pdf"));
  std::vector<test_support::ModelPage> pages =
      test_support::ModelPages(job.stream, test_support::kLetterColumns);
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_FALSE(std::filesystem::exists(dir + "/page-0004.png"));
  for (std::size_t p = 0; p < pages.size(); ++p) {
    SCOPED_TRACE(p + 1);
    Image image;
    ReadImage(image, dir + "/page-000" + std::to_string(p + 1) + ".png");
    EXPECT_EQ(image.width, 850);  // 8.5 inches at 100 dpi
    EXPECT_EQ(image.height, 1100);
    // 100 / 72 pixels make a point, and 18 points is the left edge of Letter's first column.
    ExpectInkOnPrintedCells(image, pages[p], 100 / 72.0, 18);
  }
}

// A shorter job into the directory of an earlier one: the earlier pages
// numbered above its last are removed, nothing else is.
TEST(PreviewPngTest, PagesOfAnEarlierLongerJobAreRemoved) {
  Job job;
  MakeJob(job, test_support::TextOfLines({"one", ".FF", "two"}));
  std::string dir = job.dir.File("pages");
  std::filesystem::create_directory(dir);
  const std::vector<std::string> earlier = {"page-0003.png", "page-0004.png",
                                            "page-12345.png", "page-9999.png"};
  // Near misses of the page name: a padded fifth digit, a further extension, three digits, a
  // capital letter, a letter among the digits, and a name of another kind. None may be taken for a
  // page.
  const std::vector<std::string> others = {
      "page-00003.png", "page-0003.png.txt", "page-003.png",
      "Page-0005.png",  "page-000a.png",     "notes.txt"};
  for (const std::string& name : earlier) {
    test_support::WriteFileBytes(dir + "/" + name, "earlier");
  }
  for (const std::string& name : others) {
    test_support::WriteFileBytes(dir + "/" + name, "other");
  }
  std::filesystem::create_directory(dir + "/page-0007.png");  // not a file
  test_support::WriteFileBytes(job.dir.File("target"), "kept");
  // Page 5 is a link: the link itself goes and the file it points to keeps its content.
  std::filesystem::create_symlink(job.dir.File("target"),
                                  dir + "/page-0005.png");

  test_support::CommandRun result =
      test_support::RunPreview({"--png", dir, job.stream_path});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    left.push_back(entry.path().filename().string());
  }
  std::sort(left.begin(), left.end());
  std::vector<std::string> expected = others;
  expected.insert(expected.end(),
                  {"page-0001.png", "page-0002.png", "page-0007.png"});
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(left, expected);
  EXPECT_EQ(test_support::ReadFileBytes(job.dir.File("target")), "kept");
}

// The processes of a stream that never ends: ljpreview reading a FIFO, the
// test writing pages to it.
struct EndlessPreview {
  test_support::TempDirectory dir;
  // The test's own end of the FIFO; as long as it is open, ljpreview does not meet the end of the
  // stream.
  int writer = -1;
  test_support::CommandRun run;
};

// Starts ljpreview on a FIFO with `arguments`, writes a page and waits
// until it holds an output file in the directory.
void StartEndlessPreview(EndlessPreview& p,
                         const std::vector<std::string>& arguments,
                         const test_support::CommandOptions& limits) {
  std::string fifo = p.dir.File("stream");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Read-write, because opening a FIFO for writing alone waits for a reader, and ljpreview starts
  // only afterwards. On Linux O_RDWR returns at once.
  p.writer = open(fifo.c_str(), O_RDWR);
  ASSERT_GE(p.writer, 0);
  test_support::CommandOptions options = limits;
  options.stdin_path = fifo;
  test_support::StartCommand(p.run, DBTOOLS_LJPREVIEW_PATH, arguments,
                             p.dir.path, options);
  std::string page =
      test_support::JobStream(test_support::TextOfLines({"a page", ".FF"}));
  page.resize(page.rfind('\f') + 1);  // a page and the next begun, no restore
  ASSERT_EQ(write(p.writer, page.data(), page.size()),
            static_cast<ssize_t>(page.size()));
  // An output file is open: named (before) or unnamed in the directory.
  std::string fds = "/proc/" + std::to_string(p.run.pid) + "/fd";
  for (int i = 0; i < 5000; ++i) {
    std::error_code error;
    // With the error code, a folder that cannot be opened gives an empty loop instead of an
    // exception, and the next round tries again a millisecond later.
    for (const auto& entry : std::filesystem::directory_iterator(fds, error)) {
      std::string target =
          std::filesystem::read_symlink(entry.path(), error).string();
      // A link target below the test's directory, other than the FIFO itself, is the output. The
      // prefix test also takes an unnamed file, which /proc shows under its directory.
      if (target.rfind(p.dir.path + "/", 0) == 0 && target != fifo) return;
    }
    usleep(1000);
  }
  ADD_FAILURE() << "no output file was opened";
}

// The names in the directory besides the stream and the earlier PDF.
std::vector<std::string> LeftBehind(const EndlessPreview& p) {
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(p.dir.path)) {
    std::string name = entry.path().filename().string();
    if (name != "stream" && name != "out.pdf") left.push_back(name);
  }
  return left;
}

// A run ended by a signal while the PDF is being written, or killed
// outright, leaves no partial file, and the earlier PDF as it was.
TEST(PreviewErrorsTest, SignalsLeaveNoPartialFile) {
  // SIGKILL cannot be caught, so ljpreview has no chance to clean up: in that case no partial file
  // may have had a name in the directory beforehand.
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGKILL}) {
    SCOPED_TRACE(strsignal(signal_number));
    EndlessPreview p;
    test_support::WriteFileBytes(p.dir.File("out.pdf"), "earlier");
    StartEndlessPreview(p, {"-o", "out.pdf"}, {});
    kill(p.run.pid, signal_number);
    test_support::FinishCommand(p.run);
    // Closed only after the process is gone: earlier, ljpreview could see the end of the stream
    // and finish the PDF as usual.
    close(p.writer);
    EXPECT_NE(p.run.exit_code, 0);
    EXPECT_EQ(LeftBehind(p), std::vector<std::string>{});
    EXPECT_EQ(test_support::ReadFileBytes(p.dir.File("out.pdf")), "earlier");
  }
}

// Started without a standard output: the PDF or text meant for it is
// not written anywhere else, and the run says why it failed.
TEST(PreviewErrorsTest, ClosedStandardOutput) {
  Job job;
  MakeJob(job, test_support::ExampleText());
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"-o", "-", "LPT1"},
        std::vector<std::string>{"--text", "LPT1"}}) {
    SCOPED_TRACE(arguments[0]);
    test_support::CommandOptions options;
    // With descriptor 1 free, the next file opened could get that number, and output meant for the
    // standard output would land in it. LPT1 must stay the only entry, and the run must report the
    // bad descriptor.
    options.closed_streams = {1};
    test_support::CommandRun result = test_support::RunCommand(
        DBTOOLS_LJPREVIEW_PATH, arguments, job.dir.path, options);
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_EQ(result.err, "ljpreview: standard output: Bad file descriptor\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(job.dir.path),
                            std::filesystem::directory_iterator()),
              1);
  }
}

// A PDF past the file-size limit (ulimit -f): the write fails, the run
// says so and removes its partial file; SIGXFSZ does not kill it.
TEST(PreviewErrorsTest, FileSizeLimitIsAFailedWrite) {
  Job job;
  MakeJob(job, GeneratedText());
  test_support::WriteFileBytes(job.dir.File("out.pdf"), "earlier");
  test_support::CommandOptions options;
  // The limit must lie below the size of this job's PDF, or the write would not fail.
  options.file_size_blocks = 4;
  test_support::CommandRun result = test_support::RunCommand(
      DBTOOLS_LJPREVIEW_PATH, {"-o", "out.pdf", "LPT1"}, job.dir.path, options);
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_EQ(result.err, "ljpreview: out.pdf: File too large\n");
  EXPECT_EQ(test_support::ReadFileBytes(job.dir.File("out.pdf")), "earlier");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(job.dir.path),
                          std::filesystem::directory_iterator()),
            2);
}

TEST(PreviewErrorsTest, ClearMessageAndExitCode) {
  test_support::TempDirectory dir;
  // The three set-up sequences are 16 bytes together, which the offsets in the messages below
  // include.
  std::string setup = std::string(ljprint::kPrinterReset) +
                      std::string(ljprint::kCondensedPitch) +
                      std::string(ljprint::kEightLinesPerInch);
  test_support::WriteFileBytes(dir.File("empty"), "");
  // 16 bytes of set-up, 8 of text, line end and form feeds, and two sequences of 4 bytes put the
  // cut one at offset 32; only that one is reported.
  test_support::WriteFileBytes(dir.File("truncated"),
                               setup + "text\r\n\f\f\x1b&l0\x1b(8U\x1b(s0p1");
  // The a is at offset 16, so ESC &k2G is at 17. The byte 0x07 is the second skipped item; the run
  // still writes its PDF, with exit code 1 to tell of the two.
  test_support::WriteFileBytes(dir.File("unknown"),
                               setup + "a\x1b&k2Gb\x07\r\n\f");
  std::filesystem::create_directory(dir.File("directory"));
  // What follows the problem of a command line that cannot be used.
  const std::string kUsageAnswer =
      "\nUsage: ljpreview [OPTIONS] [STREAM]\nTry 'ljpreview --help'.\n";
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    int code;
    std::string message;  // on standard error, after "ljpreview: "
    bool pdf;             // out.pdf written
  } cases[] = {
      {"missing file",
       {"missing"},
       2,
       "missing: No such file or directory\n",
       false},
      {"directory", {"directory"}, 2, "directory: is a directory\n", false},
      {"empty file",
       {"empty"},
       2,
       "empty: is empty: there is no printer stream\n",
       false},
      {"truncated stream",
       {"truncated"},
       1,
       "truncated: 1 sequences or bytes outside what the printer renders "
       "here were skipped; the first at offset 32: ESC (s0p1 (cut short by "
       "the end of the stream)\n",
       true},
      {"unknown sequences",
       {"unknown"},
       1,
       "unknown: 2 sequences or bytes outside what the printer renders here "
       "were skipped; the first at offset 17: ESC &k2G\n",
       true},
      {"unknown option",
       {"--colour", "unknown"},
       2,
       "unknown option --colour" + kUsageAnswer,
       false},
      {"bad paper",
       {"--paper", "legal", "unknown"},
       2,
       "--paper is letter or a4, not legal" + kUsageAnswer,
       false},
      {"bad dpi",
       {"--dpi", "5", "unknown"},
       2,
       "--dpi takes a number from 10 to 600, not 5" + kUsageAnswer,
       false},
      {"two streams",
       {"unknown", "empty"},
       2,
       "more than one STREAM" + kUsageAnswer,
       false},
      {"option without its value",
       {"unknown", "--png"},
       2,
       "--png needs a value" + kUsageAnswer,
       false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    std::vector<std::string> arguments{"-o", "out.pdf"};
    arguments.insert(arguments.end(), k.arguments.begin(), k.arguments.end());
    test_support::CommandRun result =
        test_support::RunPreview(arguments, "", dir.path);
    EXPECT_EQ(result.exit_code, k.code);
    EXPECT_EQ(result.err, "ljpreview: " + k.message);
    EXPECT_EQ(std::filesystem::exists(dir.File("out.pdf")), k.pdf);
    // Removed so that the next case cannot find this one's PDF.
    std::filesystem::remove(dir.File("out.pdf"));
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path)) {
      std::string name = entry.path().filename();
      if (name.find(".partial") != std::string::npos) left.push_back(name);
    }
    // left[0] is read only when the check fails, and then there is an element.
    EXPECT_TRUE(left.empty()) << left[0];
  }
}

TEST(PreviewErrorsTest, FailedRunKeepsTheEarlierPdf) {
  test_support::TempDirectory dir;
  test_support::WriteFileBytes(dir.File("out.pdf"), "earlier");
  test_support::WriteFileBytes(dir.File("text"), "abc\f");
  // The PNG directory cannot be made: the run fails after the PDF began.
  test_support::WriteFileBytes(dir.File("pages"), "a file");
  // The first page opens the PDF before the PNG directory is tried, so the failure comes with the
  // PDF begun and not yet committed.
  test_support::CommandRun result = test_support::RunPreview(
      {"-o", "out.pdf", "--png", "pages", "text"}, "", dir.path);
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_EQ(result.err, "ljpreview: pages: not a directory\n");
  EXPECT_EQ(test_support::ReadFileBytes(dir.File("out.pdf")), "earlier");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path),
                          std::filesystem::directory_iterator()),
            3);
}

TEST(PreviewErrorsTest, OutputThatIsTheStreamIsRefusedAndADeviceWrittenAsItIs) {
  Job job;
  MakeJob(job, test_support::ExampleText());
  std::filesystem::create_directory(job.dir.File("pages"));
  std::string in_pages = job.dir.File("pages/page-0001.png");
  // A copy of the stream under the name of the first PNG page, so that the --png case would
  // overwrite its own input.
  test_support::WriteFileBytes(in_pages, job.stream);
  struct Case {
    std::vector<std::string> arguments;
    // Empty when the stream is named as an argument. With the stream on the standard input the
    // arguments hold no name for it, so the match must come from the file itself.
    std::string stdin_path;
    int code;
    std::string err;
  } cases[] = {
      {{"-o", "LPT1", "LPT1"},
       "",
       2,
       "ljpreview: LPT1: is the stream being read: not replaced\n"},
      {{"-o", "LPT1"},
       job.stream_path,
       2,
       "ljpreview: LPT1: is the stream being read: not replaced\n"},
      {{"--png", "pages", "pages/page-0001.png"},
       "",
       2,
       "ljpreview: pages/page-0001.png: is the stream being read: not "
       "replaced\n"},
      {{"-o", "/dev/null", "LPT1"}, "", 0, ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.arguments[1]);
    test_support::CommandRun result =
        test_support::RunPreview(k.arguments, k.stdin_path, job.dir.path);
    EXPECT_EQ(result.exit_code, k.code);
    EXPECT_EQ(result.err, k.err);
    // Checked after each case, since a refusal that comes after the first write would already have
    // damaged the stream.
    EXPECT_TRUE(test_support::ReadFileBytes(job.stream_path) == job.stream);
    EXPECT_TRUE(test_support::ReadFileBytes(in_pages) == job.stream);
  }
  struct stat st;
  ASSERT_EQ(stat("/dev/null", &st), 0);
  // Were the output put in place by replacing the name, /dev/null would now be a regular file; it
  // has to be a character device still.
  EXPECT_TRUE(S_ISCHR(st.st_mode));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(job.dir.path),
                          std::filesystem::directory_iterator()),
            2);  // LPT1 and pages/, nothing left beside them
}

TEST(PreviewErrorsTest, NoStreamFromATerminal) {
  test_support::TempDirectory dir;
  test_support::PtySession session;
  test_support::StartPty(session, DBTOOLS_LJPREVIEW_PATH, dir.path);
  EXPECT_EQ(test_support::FinishPty(session, 5000), 2);
  // The terminal shows both output streams together, so the message is searched for in the screen
  // text instead of compared whole.
  EXPECT_NE(session.screen.find("ljpreview: no STREAM, and the standard "
                                "input is a terminal"),
            std::string::npos)
      << session.screen;
  EXPECT_TRUE(std::filesystem::is_empty(dir.path));
}

TEST(PreviewErrorsTest, HelpAndVersion) {
  test_support::CommandRun help = test_support::RunPreview({"--help"});
  EXPECT_EQ(help.exit_code, 0);
  // rfind from position 0 can match at the start alone, so this checks how the help begins.
  EXPECT_EQ(help.out.rfind("Usage: ljpreview [OPTIONS] [STREAM]\n", 0), 0u);
  test_support::CommandRun version = test_support::RunPreview({"--version"});
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(version.out, "ljpreview 1.0\n");
}

}  // namespace

}  // namespace ljpreview
