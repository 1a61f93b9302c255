// The command-line conventions every program follows alike: -h/--help and
// -V/--version, "Usage:" on bad usage with a pointer to --help, one line
// "PROGRAM: FILE: what happened" for a file that fails, and "--" ending
// the options wherever it stands, never taken as an operand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/command_run.h"
#include "tests/support/temp_files.h"

namespace {

struct Program {
  const char* name;
  const char* path;
  const char* usage;  // its usage line
  // An operand naming the missing file NONE, and the file it fails on.
  std::vector<std::string> missing;
  const char* missing_file;
  // Options that print (or read nothing from the terminal) without the
  // dialogue, put before the operands of a run.
  std::vector<std::string> quiet;
};

const Program kPrograms[] = {
    {"dbcomp",
     DBCOMP_PROGRAM,
     "Usage: dbcomp [OPTIONS] NAME\n",
     {"NONE"},
     "NONE.DBL",
     {}},
    {"ljprint",
     LJPRINT_PROGRAM,
     "Usage: ljprint [OPTIONS] [FILE]\n",
     {"NONE"},
     "NONE",
     {"-o", "-"}},
    {"dbfind",
     DBFIND_PROGRAM,
     "Usage: dbfind [-x] NAME WORD...\n",
     {"NONE", "apple"},
     "NONE.IDX",
     {}},
#ifdef LJPREVIEW_PROGRAM
    {"ljpreview",
     LJPREVIEW_PROGRAM,
     "Usage: ljpreview [OPTIONS] [STREAM]\n",
     {"NONE"},
     "NONE",
     {"--text"}},
#endif
};

test_support::CommandRun RunProgram(const Program& program,
                                    std::vector<std::string> arguments,
                                    const std::string& directory) {
  return test_support::RunCommand(program.path, arguments, directory);
}

TEST(OptionsTest, HelpAndVersionAlike) {
  test_support::TempDirectory dir;
  for (const Program& p : kPrograms) {
    SCOPED_TRACE(p.name);
    for (const char* help : {"-h", "--help"}) {
      test_support::CommandRun r = RunProgram(p, {help}, dir.path);
      EXPECT_EQ(r.exit_code, 0);
      EXPECT_EQ(r.out.rfind(p.usage, 0), 0u) << r.out;
      EXPECT_NE(r.out.find("  -h, --help "), std::string::npos);
      EXPECT_NE(r.out.find("  -V, --version "), std::string::npos);
      EXPECT_EQ(r.err, "");
    }
    for (const char* version : {"-V", "--version"}) {
      test_support::CommandRun r = RunProgram(p, {version}, dir.path);
      EXPECT_EQ(r.exit_code, 0);
      EXPECT_EQ(r.out, std::string(p.name) + " 1.0\n");
      EXPECT_EQ(r.err, "");
    }
  }
}

TEST(OptionsTest, UnknownOptionGivesTheUsage) {
  test_support::TempDirectory dir;
  for (const Program& p : kPrograms) {
    SCOPED_TRACE(p.name);
    std::vector<std::string> arguments = p.missing;
    arguments.insert(arguments.begin(), "--bogus");
    test_support::CommandRun r = RunProgram(p, arguments, dir.path);
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.out, "");
    const std::string name = p.name;
    EXPECT_EQ(r.err.rfind(name + ": unknown option --bogus\n" + p.usage, 0), 0u)
        << r.err;
    const std::string last = "Try '" + name + " --help'.\n";
    ASSERT_GE(r.err.size(), last.size());
    EXPECT_EQ(r.err.substr(r.err.size() - last.size()), last);
  }
}

TEST(OptionsTest, MissingFileNamesTheFile) {
  test_support::TempDirectory dir;
  for (const Program& p : kPrograms) {
    SCOPED_TRACE(p.name);
    std::vector<std::string> arguments = p.quiet;
    arguments.insert(arguments.end(), p.missing.begin(), p.missing.end());
    test_support::CommandRun r = RunProgram(p, arguments, dir.path);
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.err, std::string(p.name) + ": " + p.missing_file +
                         ": No such file or directory\n");
  }
}

// "--" after an operand ends the options and is no operand itself: the run
// fails on the missing file, not on a second operand; an option after "--"
// is an operand.
TEST(OptionsTest, DoubleDashEndsTheOptionsWherever) {
  test_support::TempDirectory dir;
  for (const Program& p : kPrograms) {
    SCOPED_TRACE(p.name);
    std::vector<std::string> arguments = p.quiet;
    arguments.insert(arguments.end(), p.missing.begin(), p.missing.end());
    arguments.insert(arguments.begin() + static_cast<long>(p.quiet.size()) + 1,
                     "--");
    test_support::CommandRun r = RunProgram(p, arguments, dir.path);
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.err, std::string(p.name) + ": " + p.missing_file +
                         ": No such file or directory\n");

    arguments = p.quiet;
    arguments.push_back("--");
    arguments.push_back("--help");
    arguments.insert(arguments.end(), p.missing.begin() + 1, p.missing.end());
    r = RunProgram(p, arguments, dir.path);
    EXPECT_EQ(r.exit_code, 2);
    std::string file = p.missing_file;
    file.replace(0, 4, "--help");
    EXPECT_EQ(r.err, std::string(p.name) + ": " + file +
                         ": No such file or directory\n");
  }
}

}  // namespace
