// Test support for the ljpreview tests: printer streams made by the built
// ljprint, runs of the built programs, and a model of the pages a
// plain text job prints.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "common/pty_session.h"

// A temporary directory, removed with everything in it at the end of the
// scope.
struct TempDirectory {
  std::string path = MakeTempDir();
  TempDirectory() = default;
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;
  ~TempDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  std::string File(const std::string& name) const { return path + "/" + name; }
};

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

struct ToolResult {
  int code = -1;
  std::string out;
  std::string err;
};

// Runs `argv` in the directory `cwd` ("" for this one) with the standard
// input from `stdin_path` ("" for /dev/null), its output and errors kept
// apart.
inline ToolResult RunTool(const std::vector<std::string>& argv,
                          const std::string& stdin_path = "",
                          const std::string& cwd = "") {
  TempDirectory dir;
  std::string out = dir.File("out"), err = dir.File("err");
  pid_t pid = fork();
  if (pid == 0) {
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(125);
    int in = open(stdin_path.empty() ? "/dev/null" : stdin_path.c_str(),
                  O_RDONLY);
    int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || o < 0 || e < 0) _exit(126);
    dup2(in, 0);
    dup2(o, 1);
    dup2(e, 2);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ToolResult result;
  result.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.out = ReadFileBytes(out);
  result.err = ReadFileBytes(err);
  return result;
}

// The printer stream ljprint sends for `text` (its lines ending in CR LF):
// what `ljprint -o - FILE` writes.
inline std::string JobStream(const std::string& text) {
  TempDirectory dir;
  WriteFileBytes(dir.File("text"), text);
  ToolResult result = RunTool({LJPRINT_PATH, "-o", "-", dir.File("text")});
  EXPECT_EQ(result.code, 0) << result.err;
  return result.out;
}

// Runs the built ljpreview with `arguments`.
inline ToolResult RunPreview(const std::vector<std::string>& arguments,
                             const std::string& stdin_path = "",
                             const std::string& cwd = "") {
  std::vector<std::string> argv{LJPREVIEW_PATH};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return RunTool(argv, stdin_path, cwd);
}

// A page as the model prints it: its lines, trailing blanks dropped.
using ModelPage = std::vector<std::string>;

// The pages of a stream of plain text between ljprint's set-up and
// restore, by the printer's rules taken one at a time: CR to column 0, LF
// one line down, BS one column back, FF ejects a page that has something
// on it (a blank counts) and keeps the column, a character prints only
// when its whole cell is left of the right margin (`columns` fit).
inline std::vector<ModelPage> ModelPages(std::string_view stream,
                                         int columns) {
  std::string_view setup = "\x1b" "E" "\x1b(s16.66H" "\x1b&l8D";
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
