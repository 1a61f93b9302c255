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

namespace {

// Puts `entry` (NAME=VALUE) into `environment` in place of the entry of
// its name, if any.
void SetEntry(std::vector<std::string>& environment, const std::string& entry) {
  std::string name = entry.substr(0, entry.find('=') + 1);
  for (std::string& e : environment) {
    if (e.compare(0, name.size(), name) == 0) {
      e = entry;
      return;
    }
  }
  environment.push_back(entry);
}

}  // namespace

void PrepareExec(PreparedExec& exec, const std::string& program,
                 const std::vector<std::string>& args,
                 const std::string& directory,
                 const std::vector<std::string>& environment,
                 const ChildLimits& limits) {
  exec.program = program;
  exec.directory = directory;
  exec.limits = limits;
  exec.arguments = {program};
  exec.arguments.insert(exec.arguments.end(), args.begin(), args.end());
  exec.environment.clear();
  for (char** e = environ; *e != nullptr; ++e) SetEntry(exec.environment, *e);
  // The programs read the locale's character set: every run starts in the
  // C locale, whatever the machine's, and a test that wants another sets
  // LC_ALL in `environment`.
  SetEntry(exec.environment, "LC_ALL=C");
  for (const std::string& e : environment) SetEntry(exec.environment, e);
  exec.argv.clear();
  for (std::string& a : exec.arguments) exec.argv.push_back(a.data());
  exec.argv.push_back(nullptr);
  exec.envp.clear();
  for (std::string& e : exec.environment) exec.envp.push_back(e.data());
  exec.envp.push_back(nullptr);
}

void ExecPrepared(const PreparedExec& exec) {
  close_range(3, ~0U, 0);
  if (chdir(exec.directory.c_str()) != 0) _exit(126);
  ApplyLimit(RLIMIT_FSIZE, exec.limits.file_size);
  ApplyLimit(RLIMIT_NOFILE, exec.limits.open_files);
  ApplyLimit(RLIMIT_AS, exec.limits.address_space);
  execve(exec.program.c_str(), exec.argv.data(), exec.envp.data());
  _exit(127);
}

int ExitCodeOf(int status) {
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace test_support
