// Test support: runs a built program in a directory under a fresh
// pseudo-terminal as its controlling terminal, types at it and collects
// the screen, standard output and exit code.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <string>
#include <string_view>
#include <vector>

namespace test_support {

struct PtyOptions {
  std::string stdin_path;    // standard input from this file; empty: the pty
  bool no_terminal = false;  // run without a controlling terminal: stdin and
                             // stdout are pipes (stdin fed by TypeKeys)
  long nofile_limit = -1;    // RLIMIT_NOFILE for the child, when >= 0
  long address_limit = -1;   // RLIMIT_AS for the child in bytes, when >= 0
  std::vector<std::string> environment;  // extra NAME=VALUE entries
};

struct PtySession {
  pid_t pid = -1;
  int master_fd = -1;  // the terminal's other side (or the stdin pipe)
  int stdout_fd = -1;  // the child's standard output
  int keys_fd = -1;    // where TypeKeys writes
  std::string screen;  // everything the terminal has shown so far
  std::string out;     // everything written to standard output so far
  int exit_code = -1;  // exit code, or 128 + signal number
  bool exited = false;
  bool has_terminal = false;  // false: the screen is standard output
  termios modes_before;       // terminal modes before the program started
};

// Starts `program` in `directory`.
void StartPty(PtySession& session, const std::string& program,
              const std::string& directory, const PtyOptions& options = {});

// Reads output until the screen holds `text` after `from` bytes of it;
// false on timeout or when the program ended without showing it.
bool WaitForScreen(PtySession& session, std::string_view text,
                   int timeout_ms = 5000, std::size_t from = 0);

// Sends `keys` as if typed.
void TypeKeys(PtySession& session, std::string_view keys);

// Waits for the program to end, collecting the rest of its output, and
// returns its exit code; kills it after `timeout_ms`.
int FinishPty(PtySession& session, int timeout_ms = 20000);

// Terminal modes of the session's pty as they are now.
termios CurrentModes(const PtySession& session);

}  // namespace test_support
