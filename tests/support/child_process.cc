#include "tests/support/child_process.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace test_support {

namespace {

// Sets the soft and hard limit of `resource` to `value`, when >= 0.
void ApplyLimit(int resource, long value) {
  if (value < 0) return;
  rlimit limit{static_cast<rlim_t>(value), static_cast<rlim_t>(value)};
  setrlimit(resource, &limit);
}

}  // namespace

void ExecInDirectory(const std::string& program,
                     const std::vector<std::string>& args,
                     const std::string& directory,
                     const std::vector<std::string>& environment,
                     const ChildLimits& limits) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args)
    argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  close_range(3, ~0U, 0);
  if (chdir(directory.c_str()) != 0) _exit(126);
  // The programs read the locale's character set: every run starts in the
  // C locale, whatever the machine's, and a test that wants another sets
  // LC_ALL in `environment`.
  putenv(const_cast<char*>("LC_ALL=C"));
  for (const std::string& e : environment) putenv(strdup(e.c_str()));
  ApplyLimit(RLIMIT_FSIZE, limits.file_size);
  ApplyLimit(RLIMIT_NOFILE, limits.open_files);
  ApplyLimit(RLIMIT_AS, limits.address_space);
  execv(program.c_str(), argv.data());
  _exit(127);
}

int ExitCodeOf(int status) {
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace test_support
