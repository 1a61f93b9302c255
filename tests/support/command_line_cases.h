// Test support shared by the command-line tests of dbcomp and ljprint: the
// line-end cases of --lf, the warning without it, the checks of a case's
// runs with and without --lf, and the checks of the answers to usage,
// --help and --version.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/command_run.h"

namespace test_support {

// `text` with every CR LF turned into LF alone.
inline std::string WithLineFeeds(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 2, "\r\n") != 0) out += text[i];
  }
  return out;
}

// One text of the --lf tests, and the line named by the warning without
// --lf (0 for none).
struct LineEndCase {
  std::string what;
  std::string text;
  int warning_line;
};

// The same text with CR LF, LF, CR and mixed line ends (CR LF up to a line
// past `mixed_from` bytes, then LF), from its CR LF and CR forms.
inline std::vector<LineEndCase> LineEndCases(const std::string& dos,
                                             const std::string& cr,
                                             std::size_t mixed_from) {
  std::size_t split = dos.find("\r\n", mixed_from) + 2;
  int dos_lines = 0;
  for (std::size_t at = 0; (at = dos.find("\r\n", at)) < split; at += 2) {
    ++dos_lines;
  }
  return {
      {"CR LF", dos, 0},
      {"LF", WithLineFeeds(dos), 1},
      {"CR", cr, 0},
      {"mixed", dos.substr(0, split) + WithLineFeeds(dos.substr(split)),
       dos_lines + 1},
  };
}

// The warning of `program` for `file` whose line `line` held a lone LF.
inline std::string LoneLfWarning(const std::string& program,
                                 const std::string& file, int line) {
  return program + ": warning: " + file + ": line " + std::to_string(line) +
         " holds a line feed without a carriage return, read as part of "
         "the line (for Linux line ends use --lf)\n";
}

// Checks the two runs of one case of the --lf tests: `lf` with --lf,
// which made `with_lf`, and `dos` without, which made `without_lf`.
// `reference` is what the CR LF text makes and `warning` what the run
// without --lf says of the case's line.
template <typename Product>
void ExpectLineEndRuns(const LineEndCase& c, const std::string& warning,
                       const Product& reference, const CommandRun& lf,
                       const Product& with_lf, const CommandRun& dos,
                       const Product& without_lf) {
  EXPECT_EQ(lf.exit_code, 0);
  EXPECT_EQ(lf.err, "");
  EXPECT_EQ(with_lf, reference);

  EXPECT_EQ(dos.exit_code, 0);
  if (c.warning_line == 0) {
    EXPECT_EQ(dos.err, "");
    EXPECT_EQ(without_lf, reference);
  } else {
    EXPECT_EQ(dos.err, warning);
    EXPECT_NE(without_lf, reference);
  }
}

// A command line and the start of what it must answer.
struct AnswerCase {
  std::vector<std::string> args;
  int exit_code;
  std::string out_start, err_start;
};

// Checks `run` against `expected`.
inline void ExpectAnswer(const CommandRun& run, const AnswerCase& expected) {
  EXPECT_EQ(run.exit_code, expected.exit_code);
  EXPECT_EQ(run.out.substr(0, expected.out_start.size()), expected.out_start);
  EXPECT_EQ(run.err.substr(0, expected.err_start.size()), expected.err_start);
}

}  // namespace test_support
