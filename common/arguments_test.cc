#include "common/arguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace common {

namespace {

// The arguments after the program name, each option as "-o" or "-o=VALUE"
// (the value as the scan took it, "-o!" for a missing one) and each
// operand as it is.
std::string Scan(std::vector<const char*> arguments) {
  arguments.insert(arguments.begin(), "program");
  ArgumentScan scan;
  StartArguments(scan, static_cast<int>(arguments.size()), arguments.data());
  std::string seen;
  std::string_view arg;
  while (NextArgument(scan, arg)) {
    if (!seen.empty()) seen += ' ';
    std::string_view value;
    bool has_value = false;
    if (!IsOptionArgument(scan, arg)) {
      seen.append("[").append(arg).append("]");
    } else if (IsOptionWithValue(scan, arg, "-o", "--output", value,
                                 has_value) ||
               IsOptionWithValue(scan, arg, "", "--png", value, has_value)) {
      seen.append(arg.substr(0, 2) == "--" ? arg.substr(0, arg.find('='))
                                           : arg.substr(0, 2));
      seen.append(has_value ? "=" + std::string(value) : "!");
    } else {
      seen.append(arg);
    }
  }
  return seen;
}

TEST(ArgumentsTest, OptionsOperandsAndTheDoubleDash) {
  struct Case {
    std::vector<const char*> arguments;
    const char* seen;
  } cases[] = {
      {{"-v", "NAME"}, "-v [NAME]"},
      {{"NAME", "-v"}, "[NAME] -v"},
      {{"--", "-v"}, "[-v]"},
      {{"NAME", "--", "-v", "--"}, "[NAME] [-v] [--]"},
      {{"-", "--lf"}, "[-] --lf"},
      {{"-o", "out", "x"}, "-o=out [x]"},
      {{"-oout"}, "-o=out"},
      {{"--output", "-"}, "--output=-"},
      {{"--output=a=b"}, "--output=a=b"},
      {{"--output="}, "--output="},
      {{"-o", "--"}, "-o=--"},
      {{"-o"}, "-o!"},
      {{"--png", "dir"}, "--png=dir"},
      {{"--png=dir"}, "--png=dir"},
      // An option without a short form takes no value glued to "-".
      {{"-x"}, "-x"},
      {{"--pngx"}, "--pngx"},
      {{"--outputx"}, "--outputx"},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(Scan(k.arguments), k.seen) << k.seen;
  }
}

}  // namespace

}  // namespace common
