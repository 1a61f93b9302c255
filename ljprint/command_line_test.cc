#include "ljprint/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/test_arguments.h"

namespace ljprint {

namespace {

// Parses `args` (the program name left out) into `command`. The
// arguments stay, as argv does for a run: the command points into them.
void Parse(const std::vector<std::string>& args, PrintCommand& command) {
  static test_support::TestArguments arguments;
  test_support::SetArguments(arguments, "ljprint", args);
  ParsePrintCommand(arguments.argc(), arguments.argv.data(), command);
}

TEST(PrintCommandTest, FileOutputAndOptions) {
  struct Case {
    std::vector<std::string> args;
    std::string file, output;
    bool to_standard_output, lf_ends_line;
  } cases[] = {
      {{"notes.txt"}, "notes.txt", "LPT1", false, false},
      {{"-"}, "", "LPT1", false, false},
      {{"--lf"}, "", "LPT1", false, true},
      {{"-o", "-", "notes.txt"}, "notes.txt", "-", true, false},
      {{"-oout.pcl"}, "", "out.pcl", false, false},
      {{"--output", "out.pcl", "a"}, "a", "out.pcl", false, false},
      {{"--output=/dev/usb/lp0", "a"}, "a", "/dev/usb/lp0", false, false},
      {{"-o", "--lf"}, "", "--lf", false, false},  // the value, as it is
      {{"--", "-o"}, "-o", "LPT1", false, false},  // after --, a FILE
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    PrintCommand command;
    Parse(c.args, command);
    EXPECT_EQ(command.file, c.file);
    EXPECT_EQ(command.output, c.output);
    EXPECT_EQ(command.output_to_standard_output, c.to_standard_output);
    EXPECT_EQ(command.lf_ends_line, c.lf_ends_line);
  }
}

TEST(PrintCommandTest, UnusableCommandLinesExitWith2) {
  const std::vector<std::string> cases[] = {
      {"-x"}, {"-o"}, {"--output="}, {"a", "b"}, {"--output"}, {"--lff"}};
  for (const std::vector<std::string>& args : cases) {
    PrintCommand command;
    EXPECT_EXIT(Parse(args, command), testing::ExitedWithCode(2),
                "Usage: ljprint \\[OPTIONS\\] \\[FILE\\]");
  }
}

}  // namespace

}  // namespace ljprint
