// Test support: what the runs with and without a terminal share in the
// child they start, and in the parent once it has ended.
#pragma once

#include <string>
#include <vector>

namespace test_support {

// The limits a program is started under, each only when >= 0.
struct ChildLimits {
  long file_size = -1;      // RLIMIT_FSIZE in bytes
  long open_files = -1;     // RLIMIT_NOFILE
  long address_space = -1;  // RLIMIT_AS in bytes
};

// A program's start, put together before the fork: the child of a test
// with threads may not allocate, since another thread may have held the
// heap's lock at the fork and the child would wait for it for ever.
struct PreparedExec {
  std::string program;
  std::string directory;
  std::vector<std::string> arguments;    // the program's name first
  std::vector<std::string> environment;  // NAME=VALUE, each name once
  std::vector<char*> argv;               // into `arguments`, null-ended
  std::vector<char*> envp;               // into `environment`, null-ended
  ChildLimits limits;
};

// Prepares the start of `program` with `args` in `directory`: the
// environment is this process's with LC_ALL=C and then the NAME=VALUE
// entries of `environment`, each replacing an entry of its name.
void PrepareExec(PreparedExec& exec, const std::string& program,
                 const std::vector<std::string>& args,
                 const std::string& directory,
                 const std::vector<std::string>& environment,
                 const ChildLimits& limits);

// In the child, its standard descriptors set: closes every other one it
// inherited (so the program starts with what a shell would give it and
// descriptor counts hold everywhere), enters the directory, sets the
// limits and runs the program. Nothing is allocated.
[[noreturn]] void ExecPrepared(const PreparedExec& exec);

// The exit code of a wait status, or 128 + the number of the signal that
// ended the process.
int ExitCodeOf(int status);

}  // namespace test_support
