// Test support: runs a built program with arguments and without a
// terminal, its standard output and error collected apart.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace test_support {

struct CommandOptions {
  std::string stdin_path = "/dev/null";  // standard input from this file
  long file_size_blocks = -1;  // RLIMIT_FSIZE in 512-byte blocks, when >= 0
                               // (SIGXFSZ as a shell leaves it: the default)
  long nofile_limit = -1;      // RLIMIT_NOFILE, when >= 0
  std::vector<std::string> environment;  // extra NAME=VALUE entries
  bool stdout_pipe = false;  // standard output a pipe that the test reads
  std::vector<int> closed_streams;  // of 0, 1, 2: started without them
  std::string stdout_path;  // standard output to this file, when not empty
  int user = -1;  // from root: run as this user and group, no other groups
};

struct CommandRun {
  pid_t pid = -1;
  int stdout_pipe = -1;  // read end, with CommandOptions::stdout_pipe
  int stdout_file = -1;  // memory files holding what was written
  int stderr_file = -1;
  int exit_code = -1;         // exit code, or 128 + signal number
  long max_resident_kb = -1;  // the most memory it held, in KiB
  std::string out;            // standard output, after FinishCommand
  std::string err;            // standard error, after FinishCommand
};

// Starts `program` with `args` in `directory`, in a session of its own.
void StartCommand(CommandRun& run, const std::string& program,
                  const std::vector<std::string>& args,
                  const std::string& directory,
                  const CommandOptions& options = {});

// Waits for the end of the run (reading its output pipe meanwhile) and
// collects its exit code and outputs; returns the exit code.
int FinishCommand(CommandRun& run);

// Starts and finishes a run.
CommandRun RunCommand(const std::string& program,
                      const std::vector<std::string>& args,
                      const std::string& directory,
                      const CommandOptions& options = {});

// Waits until the run's unread output pipe is full, so that the program
// is blocked in a write; false if it ended first or after 10 s.
bool WaitUntilBlockedOnOutput(const CommandRun& run);

}  // namespace test_support
