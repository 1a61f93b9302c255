// Test support for the ljpreview tests: printer streams made by the built
// ljprint, runs of the built ljpreview, and a model of the pages a
// plain text job prints.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "tests/support/command_run.h"
#include "tests/support/temp_files.h"

namespace test_support {

// `lines` joined, each ending in CR LF.
inline std::string TextOfLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// The text of the worked example of the page layout.
inline std::string ExampleText() {
  return TextOfLines({".TT Report", ".LM 4", "First line", ".PN 7", ".FF",
                      "Second line", ".NP", ".FF", "Third line"});
}

// The printer stream ljprint sends for `text` (its lines ending in CR LF):
// what `ljprint -o - FILE` writes.
inline std::string JobStream(const std::string& text) {
  TempDirectory dir;
  WriteFileBytes(dir.File("text"), text);
  CommandRun result =
      RunCommand(DBTOOLS_LJPRINT_PATH, {"-o", "-", dir.File("text")}, dir.path);
  EXPECT_EQ(result.exit_code, 0) << result.err;
  return result.out;
}

// Runs the built ljpreview with `arguments` in `cwd`, its standard input
// from `stdin_path` (/dev/null when empty), with the extra NAME=VALUE
// entries of `environment`. The system's paper is letter unless
// `environment` says otherwise: the tests do not depend on the machine's.
inline CommandRun RunPreview(const std::vector<std::string>& arguments,
                             const std::string& stdin_path = "",
                             const std::string& cwd = ".",
                             const std::vector<std::string>& environment = {}) {
  CommandOptions options;
  options.environment = {"PAPERSIZE=letter"};
  options.environment.insert(options.environment.end(), environment.begin(),
                             environment.end());
  if (!stdin_path.empty()) options.stdin_path = stdin_path;
  return RunCommand(DBTOOLS_LJPREVIEW_PATH, arguments, cwd, options);
}

// A page as the model prints it: its lines, trailing blanks dropped.
using ModelPage = std::vector<std::string>;

// The pages of a stream of plain text between ljprint's set-up and
// restore, by the printer's rules taken one at a time: CR to column 0, LF
// one line down, BS one column back, FF ejects a page that has something
// on it (a blank counts) and keeps the column, a character prints only
// when its whole cell is left of the right margin (`columns` fit).
inline std::vector<ModelPage> ModelPages(std::string_view stream, int columns) {
  std::string_view setup =
      "\x1b"
      "E"
      "\x1b(s16.66H"
      "\x1b&l8D";
  std::string_view restore = "\f\x1b&l0\x1b(8U\x1b(s0p10h12vsb3T\x1b&l1H";
  EXPECT_EQ(stream.substr(0, setup.size()), setup);
  EXPECT_EQ(stream.substr(stream.size() - restore.size()), restore);
  stream = stream.substr(setup.size(),
                         stream.size() - setup.size() - restore.size() + 1);
  std::vector<ModelPage> pages;
  ModelPage page;
  bool marked = false;
  std::size_t line = 0, column = 0;
  for (char c : stream) {
    if (c == '\r') {
      column = 0;
    } else if (c == '\n') {
      ++line;
    } else if (c == '\b') {
      if (column > 0) --column;
    } else if (c == '\f') {
      if (marked) pages.push_back(page);
      page.clear();
      marked = false;
      line = 0;
    } else if (column < static_cast<std::size_t>(columns)) {
      marked = true;
      if (c != ' ') {
        if (page.size() <= line) page.resize(line + 1);
        std::string& row = page[line];
        if (row.size() <= column) row.resize(column + 1, ' ');
        row[column] = c;
      }
      ++column;
    }
  }
  return pages;
}

// The pages as ljpreview --text writes them.
inline std::string ModelText(const std::vector<ModelPage>& pages) {
  std::string text;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    if (i > 0) text += '\f';
    for (const std::string& line : pages[i]) text += line + "\n";
  }
  return text;
}

// Columns that fit the logical page at 16.66 characters per inch.
constexpr int kLetterColumns = 133;
constexpr int kA4Columns = 129;

}  // namespace test_support
