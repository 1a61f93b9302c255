/*
 * Checks which stream, outputs, paper and resolution a command line leads to, without opening a
 * file. Each case runs ParseCommandLine on fresh options and compares the fields, except the one
 * that must be refused.
 */
#include "ljpreview/program.h"

#include <gtest/gtest.h>

#include "tests/support/caught_failure.h"

namespace ljpreview {

namespace {

TEST(ProgramTest, OutputsTheCommandLineAsksFor) {
  struct Case {
    std::vector<std::string> arguments;
    std::string stream, pdf, png;
    bool text;
    const char* paper;
    int dpi;
  } cases[] = {
      {{}, "-", "preview.pdf", "", false, "letter", 150},
      {{"-"}, "-", "preview.pdf", "", false, "letter", 150},
      {{"LPT1"}, "LPT1", "LPT1.pdf", "", false, "letter", 150},
      {{"--png", "pages", "LPT1"}, "LPT1", "", "pages", false, "letter", 150},
      {{"--text", "LPT1"}, "LPT1", "", "", true, "letter", 150},
      {{"-o", "x.pdf", "--png", "p", "--dpi", "300", "--paper", "a4", "s"},
       "s",
       "x.pdf",
       "p",
       false,
       "a4",
       300},
      {{"--text", "-o", "-"}, "-", "-", "", true, "letter", 150},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.stream + " " + k.pdf);
    // Static because a run holds a 64 KiB read buffer, among much else, which is better kept off
    // the stack.
    static PreviewRun run;
    // Without this the "LPT1.pdf" of one case would still be set in the --png case after it, which
    // expects no PDF.
    run.options = PreviewOptions{};
    std::vector<std::string> arguments{"ljpreview"};
    arguments.insert(arguments.end(), k.arguments.begin(), k.arguments.end());
    // Picks out the case where both outputs want standard output; its expected fields are not
    // compared.
    if (k.text && k.pdf == "-") {
      std::string errors;
      common::Failure failure = test_support::FailureOf(
          [&] { ParseCommandLine(run, arguments); }, errors);
      EXPECT_EQ(failure.number, kExitTrouble);
      EXPECT_TRUE(test_support::Matches(
          errors, "-o - and --text both want the standard output"));
      continue;
    }
    ParseCommandLine(run, arguments);
    EXPECT_EQ(run.options.stream_path, k.stream);
    EXPECT_EQ(run.options.pdf_path, k.pdf);
    EXPECT_EQ(run.options.png_dir, k.png);
    EXPECT_EQ(run.options.text, k.text);
    EXPECT_EQ(run.options.paper->name, k.paper);
    EXPECT_EQ(run.options.dpi, k.dpi);
  }
}

}  // namespace

}  // namespace ljpreview
