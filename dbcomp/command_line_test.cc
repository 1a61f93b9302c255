#include "dbcomp/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/test_arguments.h"

namespace dbcomp {

namespace {

// Parses `args` (the program name left out) into `command`. The
// arguments stay, as argv does for a run: the command points into them.
void Parse(const std::vector<std::string>& args, CompileCommand& command) {
  static test_support::TestArguments arguments;
  test_support::SetArguments(arguments, "dbcomp", args);
  ParseCompileCommand(arguments.argc(), arguments.argv.data(), command);
}

TEST(CompileCommandTest, NameFormsAndOptions) {
  struct Case {
    std::vector<std::string> args;
    std::string directory, base_name;
    bool verbose, lf_ends_line;
  } cases[] = {
      {{"FRUIT"}, "", "FRUIT", false, false},
      {{"FRUIT.DBL"}, "", "FRUIT", false, false},
      {{"data/sub/FRUIT.DBL"}, "data/sub/", "FRUIT", false, false},
      {{"/abs/FRUIT"}, "/abs/", "FRUIT", false, false},
      {{"fruit.dbl"}, "", "fruit.dbl", false, false},  // names keep case
      {{"A.DBL.DBL"}, "", "A.DBL", false, false},      // one extension off
      {{"-v", "--lf", "FRUIT"}, "", "FRUIT", true, true},
      {{"FRUIT", "--verbose"}, "", "FRUIT", true, false},
      {{"--", "-v"}, "", "-v", false, false},  // after --, a NAME
      {{"-"}, "", "-", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    CompileCommand command;
    Parse(c.args, command);
    EXPECT_EQ(command.directory, c.directory);
    EXPECT_EQ(command.base_name, c.base_name);
    EXPECT_EQ(command.verbose, c.verbose);
    EXPECT_EQ(command.lf_ends_line, c.lf_ends_line);
  }
}

TEST(CompileCommandTest, UnusableCommandLinesExitWith2) {
  const std::vector<std::string> cases[] = {
      {},         {"-x", "FRUIT"}, {"--verbos", "FRUIT"},
      {"A", "B"}, {"--lf"},        {"-vx", "FRUIT"}};
  for (const std::vector<std::string>& args : cases) {
    CompileCommand command;
    EXPECT_EXIT(Parse(args, command), testing::ExitedWithCode(2),
                "Usage: dbcomp \\[OPTIONS\\] NAME");
  }
}

}  // namespace

}  // namespace dbcomp
