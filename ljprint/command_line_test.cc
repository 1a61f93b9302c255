/*
 * Runs ParsePrintCommand on whole argument lists and compares the resulting fields, or catches the
 * failure that ends an unusable command line. The page options, the character sets and the
 * warnings are not exercised here. Both tests go through Parse, which keeps the argument storage
 * alive while the command's views are compared.
 */
#include "ljprint/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/caught_failure.h"
#include "tests/support/test_arguments.h"

namespace ljprint {

namespace {

using common::LineEnds;

// Parses `args` (the program name left out) into `command`. The
// arguments stay, as argv does for a run: the command points into them.
void Parse(const std::vector<std::string>& args, PrintCommand& command) {
  // One object serves every call, so a command has to be checked before the next Parse refills it.
  static test_support::TestArguments arguments;
  test_support::SetArguments(arguments, "ljprint", args);
  ParsePrintCommand(arguments.argc(), arguments.argv.data(), command);
}

TEST(PrintCommandTest, FileOutputAndOptions) {
  struct Case {
    std::vector<std::string> args;
    std::string file, output;
    bool to_standard_output;
    LineEnds line_ends;
  } cases[] = {
      {{"notes.txt"}, "notes.txt", "LPT1", false, LineEnds::kAuto},
      {{"-"}, "", "LPT1", false, LineEnds::kAuto},
      {{"--lf"}, "", "LPT1", false, LineEnds::kLf},
      {{"--line-ends", "dos", "a"}, "a", "LPT1", false, LineEnds::kDos},
      {{"--line-ends=lf"}, "", "LPT1", false, LineEnds::kLf},
      {{"--lf", "--line-ends=auto"}, "", "LPT1", false, LineEnds::kAuto},
      {{"-o", "-", "notes.txt"}, "notes.txt", "-", true, LineEnds::kAuto},
      {{"-oout.pcl"}, "", "out.pcl", false, LineEnds::kAuto},
      {{"--output", "out.pcl", "a"}, "a", "out.pcl", false, LineEnds::kAuto},
      {{"--output=/dev/usb/lp0", "a"},
       "a",
       "/dev/usb/lp0",
       false,
       LineEnds::kAuto},
      {{"-o", "--lf"}, "", "--lf", false, LineEnds::kAuto},  // the value
      {{"--", "-o"}, "-o", "LPT1", false, LineEnds::kAuto},  // a FILE
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    // A fresh command for each case, because parsing writes only what the arguments mention: an
    // output or line end from the case before would otherwise show up where a default is expected.
    PrintCommand command;
    Parse(c.args, command);
    EXPECT_EQ(command.file, c.file);
    EXPECT_EQ(command.output, c.output);
    EXPECT_EQ(command.output_to_standard_output, c.to_standard_output);
    EXPECT_EQ(command.line_ends, c.line_ends);
  }
}

TEST(PrintCommandTest, UnusableCommandLinesExitWith2) {
  // Values are matched exactly, so "LF" is refused although "lf" is accepted, and "--lff" is not
  // taken for "--lf".
  const std::vector<std::string> cases[] = {{"-x"},
                                            {"-o"},
                                            {"--output="},
                                            {"a", "b"},
                                            {"--output"},
                                            {"--lff"},
                                            {"--line-ends"},
                                            {"--line-ends=LF"},
                                            {"--line-ends", "crlf", "a"}};
  for (const std::vector<std::string>& args : cases) {
    PrintCommand command;
    std::string errors;
    // The failure is caught instead of ending the test program, and what was written to standard
    // error lands in `errors`.
    common::Failure failure =
        test_support::FailureOf([&] { Parse(args, command); }, errors);
    EXPECT_EQ(failure.number, 2);
    EXPECT_TRUE(failure.reported);
    // The brackets are escaped because the expected text is a pattern; unescaped they would stand
    // for a set of characters.
    EXPECT_TRUE(test_support::Matches(
        errors, "Usage: ljprint \\[OPTIONS\\] \\[FILE\\]"));
  }
}

}  // namespace

}  // namespace ljprint
