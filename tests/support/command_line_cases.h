// Test support shared by the command-line tests of dbcomp and ljprint: the
// line-end cases of --line-ends and the DOS rule's warning, the checks of
// a case's runs by each rule, and the checks of the answers to usage,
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

// One text of the line-end tests: what --line-ends lf reads it as, as a
// text with CR LF line ends; whether its first line end is a lone LF; the
// line named by the warning of the DOS rule (0 for none).
struct LineEndCase {
  std::string what;
  std::string text;
  std::string as_crlf;
  bool lf_first;
  int warning_line;
};

// The same text with CR LF, LF, CR and mixed line ends (CR LF up to a line
// past `mixed_from` bytes, then LF, and the other way round), from its CR
// LF and CR forms, and the empty text.
inline std::vector<LineEndCase> LineEndCases(const std::string& dos,
                                             const std::string& cr,
                                             std::size_t mixed_from) {
  std::size_t split = dos.find("\r\n", mixed_from) + 2;
  int dos_lines = 0;
  for (std::size_t at = 0; (at = dos.find("\r\n", at)) < split; at += 2) {
    ++dos_lines;
  }
  std::string head = dos.substr(0, split), tail = dos.substr(split);
  return {
      {"CR LF", dos, dos, false, 0},
      {"LF", WithLineFeeds(dos), dos, true, 1},
      {"CR", cr, dos, false, 0},
      {"CR LF, then LF", head + WithLineFeeds(tail), dos, false, dos_lines + 1},
      {"LF, then CR LF", WithLineFeeds(head) + tail, dos, true, 1},
      {"empty", "", "", false, 0},
  };
}

// The warning of `program` for `file` whose line `line` held a lone LF.
inline std::string LoneLfWarning(const std::string& program,
                                 const std::string& file, int line) {
  return program + ": warning: " + file + ": line " + std::to_string(line) +
         " holds a line feed without a carriage return, read as part of "
         "the line (for Linux line ends use --lf)\n";
}

// `err` without the lines that warn of lines cut at the page's right edge.
inline std::string WithoutCutLineWarnings(const std::string& err) {
  std::string kept;
  std::size_t start = 0;
  while (start < err.size()) {
    std::size_t end = err.find('\n', start);
    end = end == std::string::npos ? err.size() : end + 1;
    std::string line = err.substr(start, end - start);
    if (line.find(" cut at the right edge of the page ") == std::string::npos) {
      kept += line;
    }
    start = end;
  }
  return kept;
}

// The options of a run of the line-end tests, and how it must read the
// text: as Linux text, by the DOS rule with the warning (auto), or by the
// DOS rule without it.
enum class LineEndReading { kLinux, kAuto, kDos };
struct LineEndRun {
  std::vector<std::string> options;
  LineEndReading reading;
};
inline const std::vector<LineEndRun>& LineEndRuns() {
  static const std::vector<LineEndRun> runs = {
      {{"--lf"}, LineEndReading::kLinux},
      {{"--line-ends", "lf"}, LineEndReading::kLinux},
      {{}, LineEndReading::kAuto},
      {{"--line-ends=auto"}, LineEndReading::kAuto},
      {{"--line-ends", "dos"}, LineEndReading::kDos},
  };
  return runs;
}

// Checks one run of the line-end tests, `run` with `options`, which made
// `product`. `linux_product` is what the case's text makes read as Linux
// text; `warning` what the DOS rule's warning says of the case's line.
template <typename Product>
void ExpectLineEndRun(const LineEndCase& c, const LineEndRun& options,
                      const std::string& warning, const CommandRun& run,
                      const Product& product, const Product& linux_product) {
  SCOPED_TRACE(testing::PrintToString(options.options));
  EXPECT_EQ(run.exit_code, 0);
  bool as_linux = options.reading == LineEndReading::kLinux ||
                  (options.reading == LineEndReading::kAuto && c.lf_first);
  bool warns = options.reading == LineEndReading::kAuto && !c.lf_first &&
               c.warning_line != 0;
  // ljprint's warnings of lines cut at the page's edge depend on how the
  // lines were read; they are tested on their own.
  EXPECT_EQ(WithoutCutLineWarnings(run.err), warns ? warning : "");
  // The DOS rule reads the text as Linux text does only without lone LFs.
  if (as_linux || c.warning_line == 0) {
    EXPECT_EQ(product, linux_product);
  } else {
    EXPECT_NE(product, linux_product);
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
