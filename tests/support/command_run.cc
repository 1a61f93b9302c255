/*
 * Runs a program in a forked child and collects its exit code, peak memory and output.
 * StartCommand creates the output files or pipe and forks, the child wires up its descriptors and
 * execs, and FinishCommand drains, reaps and closes. The descriptors and pid live in CommandRun
 * between the two calls, so each started run needs one FinishCommand; WaitUntilBlockedOnOutput
 * fits between them, for runs with an output pipe.
 */
#include "tests/support/command_run.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include "tests/support/child_process.h"
#include "tests/support/temp_files.h"

namespace test_support {

namespace {

// In the child: the descriptors, then the program under its limits.
[[noreturn]] void ExecCommand(const PreparedExec& exec,
                              const CommandOptions& options, int out_fd,
                              int err_fd) {
  setsid();  // no controlling terminal
  int in = open(options.stdin_path.c_str(), O_RDONLY);
  // Exit code 125 marks a failed setup here, apart from ExecPrepared's 126 for the directory and
  // 127 for the exec.
  if (in < 0) _exit(125);
  dup2(in, STDIN_FILENO);
  if (!options.stdout_path.empty()) {
    out_fd =
        open(options.stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (out_fd < 0) _exit(125);
  }
  dup2(out_fd, STDOUT_FILENO);
  dup2(err_fd, STDERR_FILENO);
  // Closed only after the dup2 calls, which would open these numbers again.
  for (int fd : options.closed_streams) close(fd);
  // Groups go first: once setuid has given up root, the process may no longer change them.
  if (options.user >= 0) {
    gid_t id = static_cast<gid_t>(options.user);
    if (setgroups(0, nullptr) != 0 || setgid(id) != 0 ||
        setuid(static_cast<uid_t>(options.user)) != 0) {
      _exit(125);
    }
  }
  ExecPrepared(exec);
}

}  // namespace

void StartCommand(CommandRun& run, const std::string& program,
                  const std::vector<std::string>& args,
                  const std::string& directory, const CommandOptions& options) {
  run.stdout_file = memfd_create("stdout", 0);
  run.stderr_file = memfd_create("stderr", 0);
  int pipe_fds[2] = {-1, -1};
  if (options.stdout_pipe && pipe(pipe_fds) != 0) {
    throw std::runtime_error("pipe");
  }
  int out_fd = options.stdout_pipe ? pipe_fds[1] : run.stdout_file;
  ChildLimits limits;
  if (options.file_size_blocks >= 0) {
    limits.file_size = options.file_size_blocks * 512;
  }
  limits.open_files = options.nofile_limit;
  PreparedExec exec;
  // Done before the fork because it allocates, which the child must not do.
  PrepareExec(exec, program, args, directory, options.environment, limits);
  run.pid = fork();
  if (run.pid < 0) throw std::runtime_error("fork");
  if (run.pid == 0) ExecCommand(exec, options, out_fd, run.stderr_file);
  if (options.stdout_pipe) {
    // While the parent held this write end, FinishCommand's read loop would never see end of file.
    close(pipe_fds[1]);
    run.stdout_pipe = pipe_fds[0];
  }
}

int FinishCommand(CommandRun& run) {
  // Drained before the wait: a child blocked on a full pipe would never exit.
  if (run.stdout_pipe >= 0) {
    char buffer[65536];
    ssize_t n;
    while ((n = read(run.stdout_pipe, buffer, sizeof buffer)) > 0) {
      run.out.append(buffer, static_cast<std::size_t>(n));
    }
    close(run.stdout_pipe);
    run.stdout_pipe = -1;
  }
  int status = 0;
  rusage usage{};
  wait4(run.pid, &status, 0, &usage);
  run.max_resident_kb = usage.ru_maxrss;
  run.exit_code = ExitCodeOf(status);
  run.out += ReadFromStart(run.stdout_file);
  run.err = ReadFromStart(run.stderr_file);
  close(run.stdout_file);
  close(run.stderr_file);
  return run.exit_code;
}

CommandRun RunCommand(const std::string& program,
                      const std::vector<std::string>& args,
                      const std::string& directory,
                      const CommandOptions& options) {
  CommandRun run;
  StartCommand(run, program, args, directory, options);
  FinishCommand(run);
  return run;
}

bool WaitUntilBlockedOnOutput(const CommandRun& run) {
  // Full but for the part of a page a write could not fill, and no longer
  // growing.
  int capacity = fcntl(run.stdout_pipe, F_GETPIPE_SZ);
  int last = -1;
  int steady = 0;
  for (int i = 0; i < 10000 && steady < 50; ++i) {
    int unread = 0;
    ioctl(run.stdout_pipe, FIONREAD, &unread);
    // With a 65536-byte pipe, more than 61440 unread bytes must stay unchanged for 50 polls in a
    // row; any change restarts the count.
    steady = unread == last && unread > capacity - 4096 ? steady + 1 : 0;
    last = unread;
    siginfo_t info{};
    // WNOWAIT leaves an ended child to be reaped by FinishCommand's wait4.
    waitid(P_PID, static_cast<id_t>(run.pid), &info,
           WEXITED | WNOHANG | WNOWAIT);
    if (info.si_pid == run.pid) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return steady >= 50;
}

}  // namespace test_support
