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

// In the child, its standard descriptors set: closes every other one it
// inherited (so the program starts with what a shell would give it and
// descriptor counts hold everywhere), enters `directory`, sets LC_ALL=C
// and adds the NAME=VALUE entries of `environment`, sets `limits` last (nothing
// is allocated after them) and runs `program` with `args`.
[[noreturn]] void ExecInDirectory(const std::string& program,
                                  const std::vector<std::string>& args,
                                  const std::string& directory,
                                  const std::vector<std::string>& environment,
                                  const ChildLimits& limits);

// The exit code of a wait status, or 128 + the number of the signal that
// ended the process.
int ExitCodeOf(int status);

}  // namespace test_support
