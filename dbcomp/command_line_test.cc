/*
 * Checks the command line parser through tables of argument lists. Parse builds an argv from a
 * list and runs ParseCompileCommand on it. Two tests compare the fields of the resulting command,
 * and the third expects a failure with number 2 and the usage text. Each case starts from a new
 * CompileCommand, because the parser sets fields but never resets them.
 */
#include "dbcomp/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/caught_failure.h"
#include "tests/support/test_arguments.h"

namespace dbcomp {

namespace {

using common::LineEnds;

// Parses `args` (the program name left out) into `command`. The
// arguments stay, as argv does for a run: the command points into them.
void Parse(const std::vector<std::string>& args, CompileCommand& command) {
  // One object serves every call, so a command must be examined before the next Parse refills the
  // arguments under its views.
  static test_support::TestArguments arguments;
  test_support::SetArguments(arguments, "dbcomp", args);
  ParseCompileCommand(arguments.argc(), arguments.argv.data(), command);
}

TEST(CompileCommandTest, NameFormsAndOptions) {
  struct Case {
    std::vector<std::string> args;
    std::string directory, base_name;
    bool verbose;
    LineEnds line_ends;
  } cases[] = {
      {{"FRUIT"}, "", "FRUIT", false, LineEnds::kAuto},
      {{"FRUIT.DBL"}, "", "FRUIT", false, LineEnds::kAuto},
      {{"data/sub/FRUIT.DBL"}, "data/sub/", "FRUIT", false, LineEnds::kAuto},
      {{"/abs/FRUIT"}, "/abs/", "FRUIT", false, LineEnds::kAuto},
      {{"fruit.dbl"}, "", "fruit", false, LineEnds::kAuto},
      {{"fruit.Dbl"}, "", "fruit.Dbl", false, LineEnds::kAuto},  // no extension
      {{"A.DBL.DBL"}, "", "A.DBL", false, LineEnds::kAuto},  // one extension
                                                             // off
      {{"-v", "--lf", "FRUIT"}, "", "FRUIT", true, LineEnds::kLf},
      {{"--line-ends", "dos", "FRUIT"}, "", "FRUIT", false, LineEnds::kDos},
      {{"FRUIT", "--line-ends=auto"}, "", "FRUIT", false, LineEnds::kAuto},
      {{"FRUIT", "--verbose"}, "", "FRUIT", true, LineEnds::kAuto},
      {{"--", "-v"}, "", "-v", false, LineEnds::kAuto},  // after --, a NAME
      {{"-"}, "", "-", false, LineEnds::kAuto},
  };
  for (const Case& c : cases) {
    // The trace shows the first argument only, so every list in this table needs at least one.
    SCOPED_TRACE(c.args[0]);
    CompileCommand command;
    Parse(c.args, command);
    EXPECT_EQ(command.directory, c.directory);
    EXPECT_EQ(command.base_name, c.base_name);
    EXPECT_EQ(command.verbose, c.verbose);
    EXPECT_EQ(command.line_ends, c.line_ends);
  }
}

TEST(CompileCommandTest, TheExtensionGivenDecidesTheCase) {
  // Only the letters of the extension count, not those of the base name: FRUIT.dbl gives .dbl.
  // Mixed case and other extensions give none.
  const std::pair<std::string, std::string> cases[] = {
      {"FRUIT", ""},         {"FRUIT.DBL", ".DBL"}, {"d/fruit.dbl", ".dbl"},
      {"FRUIT.dbl", ".dbl"}, {"fruit.Dbl", ""},     {"fruit.DBS", ""},
  };
  for (const auto& [name, extension] : cases) {
    CompileCommand command;
    Parse({name}, command);
    EXPECT_EQ(command.extension, extension) << name;
  }
}

TEST(CompileCommandTest, UnusableCommandLinesExitWith2) {
  // The empty list fails for want of a NAME; the dialogue is not the parser's concern. In
  // "--line-ends FRUIT" the word FRUIT is taken as the value and is none of auto, dos and lf. The
  // last three lists have a NAME whose base name is empty.
  const std::vector<std::string> cases[] = {{},
                                            {"-x", "FRUIT"},
                                            {"--verbos", "FRUIT"},
                                            {"A", "B"},
                                            {"--lf"},
                                            {"-vx", "FRUIT"},
                                            {"--line-ends", "FRUIT"},
                                            {"--line-ends=unix", "FRUIT"},
                                            {""},
                                            {"data/"},
                                            {"-v", ".DBL"}};
  for (const std::vector<std::string>& args : cases) {
    CompileCommand command;
    std::string errors;
    // The lambda lets FailureOf run the parser and hand back the failure that ended it, with the
    // error text in errors.
    common::Failure failure =
        test_support::FailureOf([&] { Parse(args, command); }, errors);
    EXPECT_EQ(failure.number, 2);
    EXPECT_TRUE(failure.reported);
    EXPECT_TRUE(
        test_support::Matches(errors, "Usage: dbcomp \\[OPTIONS\\] NAME"));
  }
}

}  // namespace

}  // namespace dbcomp
