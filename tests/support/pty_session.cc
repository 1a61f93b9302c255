/*
 * Runs a program as a child process and gathers what it writes, with input and output either on a
 * pseudo-terminal or on plain pipes. StartPty fills in the session's descriptors and must come
 * first; the calls after it share that session. Output is read only while WaitForScreen or
 * FinishPty runs, since both drive Pump, which appends to the session's text and marks ended
 * streams with -1. FinishPty comes last: it drains the output, reaps the child and closes what is
 * left.
 */
#include "tests/support/pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "tests/support/child_process.h"

namespace test_support {

namespace {

// The steady clock keeps deadlines unaffected by changes to the system time.
long NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch())
      .count();
}

// Reads what is available from the two outputs, waiting up to `wait_ms`;
// false once both are closed.
bool Pump(PtySession& s, int wait_ms) {
  pollfd fds[2];
  nfds_t count = 0;
  if (s.master_fd >= 0) fds[count++] = {s.master_fd, POLLIN, 0};
  if (s.stdout_fd >= 0) fds[count++] = {s.stdout_fd, POLLIN, 0};
  if (count == 0) return false;
  int ready = poll(fds, count, wait_ms);
  // A timeout or an interrupted poll counts as still open; callers keep their own deadlines.
  if (ready <= 0) return true;
  for (nfds_t i = 0; i < count; ++i) {
    // A hang-up also sets revents, without POLLIN, so the read below still runs and finds the end
    // of the stream.
    if (fds[i].revents == 0) continue;
    char buffer[65536];
    ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
    // Compared by descriptor, not by index: standard output moves to slot 0 when there is no
    // master.
    bool is_stdout = fds[i].fd == s.stdout_fd;
    if (n > 0) {
      std::size_t got = static_cast<std::size_t>(n);
      if (is_stdout) {
        s.out.append(buffer, got);
        // Without a terminal the screen is standard output. (The master
        // being closed says nothing: it closes when the program ends, while
        // its standard output may still be unread.)
        if (!s.has_terminal) s.screen.append(buffer, got);
      } else {
        s.screen.append(buffer, got);
      }
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
      // EIO on the master means the last slave descriptor was closed.
      close(fds[i].fd);
      (is_stdout ? s.stdout_fd : s.master_fd) = -1;
      // On a terminal the keys go to the master too, so its number must not be used after the
      // close.
      if (!is_stdout && s.keys_fd == fds[i].fd) s.keys_fd = -1;
    }
  }
  return true;
}

void ReapIfDone(PtySession& s, bool block) {
  // A reaped pid must not be waited for again, as the system may give it to another process.
  if (s.exited) return;
  int status = 0;
  pid_t r = waitpid(s.pid, &status, block ? 0 : WNOHANG);
  if (r == s.pid) {
    s.exited = true;
    s.exit_code = ExitCodeOf(status);
  }
}

// The start of the program, without arguments, under its limits.
void PrepareProgram(PreparedExec& exec, const std::string& program,
                    const std::string& directory, const PtyOptions& options) {
  ChildLimits limits;
  limits.open_files = options.nofile_limit;
  limits.address_space = options.address_limit;
  PrepareExec(exec, program, {}, directory, options.environment, limits);
}

}  // namespace

void StartPty(PtySession& s, const std::string& program,
              const std::string& directory, const PtyOptions& options) {
  PreparedExec exec;
  PrepareProgram(exec, program, directory, options);
  int out_pipe[2];
  if (pipe(out_pipe) != 0) throw std::runtime_error("pipe");
  if (options.no_terminal) {
    int in_pipe[2];
    if (pipe(in_pipe) != 0) throw std::runtime_error("pipe");
    s.pid = fork();
    if (s.pid == 0) {
      setsid();  // no controlling terminal
      dup2(in_pipe[0], STDIN_FILENO);
      dup2(out_pipe[1], STDOUT_FILENO);
      dup2(out_pipe[1], STDERR_FILENO);
      close(in_pipe[0]);
      close(in_pipe[1]);
      close(out_pipe[0]);
      close(out_pipe[1]);
      ExecPrepared(exec);
    }
    close(in_pipe[0]);
    // While the parent held this write end, reading the pipe would never reach its end.
    close(out_pipe[1]);
    s.keys_fd = in_pipe[1];
    s.master_fd = -1;
    s.stdout_fd = out_pipe[0];
    // Without a terminal the screen is standard output.
    return;
  }

  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  int master = -1;
  s.pid = forkpty(&master, nullptr, nullptr, &size);
  if (s.pid < 0) throw std::runtime_error("forkpty");
  if (s.pid == 0) {
    // Only standard output moves to the pipe; standard error stays on the terminal and so reaches
    // the screen.
    dup2(out_pipe[1], STDOUT_FILENO);
    close(out_pipe[0]);
    close(out_pipe[1]);
    if (!options.stdin_path.empty()) {
      int fd = open(options.stdin_path.c_str(), O_RDONLY);
      if (fd < 0) _exit(125);
      dup2(fd, STDIN_FILENO);
      close(fd);
    }
    ExecPrepared(exec);
  }
  close(out_pipe[1]);
  s.has_terminal = true;
  s.master_fd = master;
  s.keys_fd = master;
  s.stdout_fd = out_pipe[0];
  tcgetattr(master, &s.modes_before);
}

bool WaitForScreen(PtySession& s, std::string_view text, int timeout_ms,
                   std::size_t from) {
  long deadline = NowMs() + timeout_ms;
  for (;;) {
    if (s.screen.size() > from &&
        s.screen.find(text, from) != std::string::npos) {
      return true;
    }
    // Waits are cut into slices of at most 50 ms: with 120 ms left and no output they are 50, 50
    // and about 20.
    long left = deadline - NowMs();
    if (left <= 0) return false;
    if (!Pump(s, static_cast<int>(left < 50 ? left : 50))) {
      return s.screen.find(text, from) != std::string::npos;
    }
  }
}

// A write may take only part of the keys, so the rest is sent in further rounds. Any failure but
// EINTR drops the remaining keys silently.
void TypeKeys(PtySession& s, std::string_view keys) {
  std::size_t done = 0;
  while (done < keys.size()) {
    ssize_t n = write(s.keys_fd, keys.data() + done, keys.size() - done);
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      return;
    }
    done += static_cast<std::size_t>(n);
  }
}

int FinishPty(PtySession& s, int timeout_ms) {
  long deadline = NowMs() + timeout_ms;
  // Collect output until both streams are closed, then reap the child.
  while (s.master_fd >= 0 || s.stdout_fd >= 0) {
    if (NowMs() > deadline) {
      // The blocking reap below then collects the killed child, normally as 128 + 9 = 137.
      kill(s.pid, SIGKILL);
      break;
    }
    Pump(s, 50);
    ReapIfDone(s, false);
    if (s.exited) {
      // Take what is still buffered, then stop: a grandchild may hold the
      // descriptors open.
      for (int i = 0; i < 50 && (s.master_fd >= 0 || s.stdout_fd >= 0); ++i) {
        // One quiet round of 10 ms ends the draining; the limit of 50 rounds holds even if a
        // grandchild keeps writing.
        std::size_t before = s.screen.size() + s.out.size();
        Pump(s, 10);
        if (s.screen.size() + s.out.size() == before) break;
      }
      break;
    }
  }
  // Does nothing if the loop has reaped the child; otherwise, as when both streams closed first,
  // it blocks until the exit status is there.
  ReapIfDone(s, true);
  // With a terminal both fields hold the same descriptor, which must be closed only once.
  if (s.keys_fd >= 0 && s.keys_fd != s.master_fd) close(s.keys_fd);
  if (s.master_fd >= 0) close(s.master_fd);
  if (s.stdout_fd >= 0) close(s.stdout_fd);
  s.keys_fd = s.master_fd = s.stdout_fd = -1;
  return s.exit_code;
}

// Needs a session whose master is still open; otherwise tcgetattr fails and the zeroed modes are
// returned.
termios CurrentModes(const PtySession& s) {
  termios modes{};
  tcgetattr(s.master_fd, &modes);
  return modes;
}

}  // namespace test_support
