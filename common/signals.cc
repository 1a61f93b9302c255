#include "common/signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string>
#include <utility>

#include "common/program_exit.h"
#include "common/temporary_files.h"
#include "common/terminal_modes.h"

namespace common {

namespace {

// The signals that end a run.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Set by the dialogue's SIGINT handler; acted on by the next console
// write or read.
volatile sig_atomic_t g_break_pressed = 0;

// Set by the SIGCONT handler: a typed line being read is shown again.
volatile sig_atomic_t g_resumed = 0;

// The SIGINT handler also writes a byte here so that a key read waiting in
// poll(2) wakes up even when the signal arrives just before the wait
// begins.
int g_break_pipe[2] = {-1, -1};

// A mapped range whose faults end the run, and how; size 0 when unused.
struct FaultRange {
  const char* start = nullptr;
  std::size_t size = 0;
  std::string message;
  int exit_code = 0;
};

// Read by the SIGBUS handler: changed only while no fault can be pending
// on the ranges (before they are read, after the last read).
FaultRange g_fault_ranges[2];

// Installs `handler` (a function or SIG_IGN, SIG_DFL) for `signal_number`,
// with the signals of `blocked` held back while it runs. No SA_RESTART: a
// blocked read must wake up.
void SetHandler(int signal_number, void (*handler)(int),
                const sigset_t& blocked) {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = handler;
  action.sa_mask = blocked;
  action.sa_flags = 0;
  sigaction(signal_number, &action, nullptr);
}

void SetHandler(int signal_number, void (*handler)(int)) {
  sigset_t none;
  sigemptyset(&none);
  SetHandler(signal_number, handler, none);
}

// The signals that end a run, as a set.
sigset_t EndingSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : kEndingSignals) sigaddset(&set, s);
  return set;
}

// The termination signals of both policies: the modes back, the temporary
// files removed (the dialogue has none), the end by the signal itself.
void OnTerminate(int signal_number) {
  RestoreTerminalModes();
  RemoveTemporaryFiles();
  SetHandler(signal_number, SIG_DFL);
  raise(signal_number);
}

// Ctrl-Break on the command line.
void OnCommandLineBreak(int) {
  RestoreTerminalModes();  // a printer that is a terminal
  RemoveTemporaryFiles();
  _exit(kBreakExitCode);
}

// Ctrl-Break in the dialogue.
void OnDialogueBreak(int) {
  int saved_errno = errno;
  g_break_pressed = 1;
  if (g_break_pipe[1] >= 0) {
    [[maybe_unused]] ssize_t n = write(g_break_pipe[1], "", 1);
  }
  errno = saved_errno;
}

void OnSuspend(int) {
  int saved_errno = errno;
  RestoreTerminalModes();
  SetHandler(SIGTSTP, SIG_DFL);
  sigset_t mask;
  sigemptyset(&mask);
  sigaddset(&mask, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &mask, nullptr);
  raise(SIGTSTP);
  // Execution resumes here after SIGCONT, or at once when the kernel
  // discarded the stop (a process group with no parent in its session
  // cannot be stopped). Either way the program goes on reading keys, so
  // its modes come back.
  SetHandler(SIGTSTP, OnSuspend);
  ReapplyTerminalModes();
  g_saved_terminals.changed = 1;
  errno = saved_errno;
}

void OnResume(int) {
  int saved_errno = errno;
  g_resumed = 1;
  ReapplyTerminalModes();
  g_saved_terminals.changed = 1;
  errno = saved_errno;
}

// SIGBUS: a fault in a watched range ends the run as it asks. Any other
// is a fault of the program itself: the default action, when the
// faulting instruction runs again after the return.
void OnBusFault(int signal_number, siginfo_t* info, void*) {
  const char* at = static_cast<const char*>(info->si_addr);
  for (const FaultRange& range : g_fault_ranges) {
    if (range.size != 0 && at >= range.start &&
        at - range.start < static_cast<std::ptrdiff_t>(range.size)) {
      [[maybe_unused]] ssize_t n =
          write(2, range.message.data(), range.message.size());
      _exit(range.exit_code);
    }
  }
  SetHandler(signal_number, SIG_DFL);
}

}  // namespace

void EndRunOnFaultIn(const void* start, std::size_t size, std::string message,
                     int exit_code) {
  for (FaultRange& range : g_fault_ranges) {
    if (range.size != 0) continue;
    range.message = std::move(message);
    range.exit_code = exit_code;
    range.start = static_cast<const char*>(start);
    range.size = size;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_sigaction = OnBusFault;
    action.sa_flags = SA_SIGINFO;
    sigaction(SIGBUS, &action, nullptr);
    return;
  }
}

void StopWatchingFaultsIn(const void* start) {
  for (FaultRange& range : g_fault_ranges) {
    if (range.size != 0 && range.start == start) range = FaultRange{};
  }
}

void InstallDialogueSignals() {
  // Without the pipe (no descriptor left) both ends stay -1: poll passes
  // over them and a blocked read is woken by the signal alone.
  if (g_break_pipe[0] < 0 && pipe2(g_break_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    g_break_pipe[0] = g_break_pipe[1] = -1;
  }
  SetHandler(SIGINT, OnDialogueBreak);
  SetHandler(SIGTSTP, OnSuspend);
  SetHandler(SIGCONT, OnResume);
  SetHandler(SIGTERM, OnTerminate);
  SetHandler(SIGHUP, OnTerminate);
  // A quit signal (from kill; the key is no quit character in the line
  // modes) must not end the dialogue with a core dump.
  SetHandler(SIGQUIT, SIG_IGN);
  // A closed pipe or printer must fail its write, not kill the program.
  SetHandler(SIGPIPE, SIG_IGN);
}

void InstallCommandLineSignals() {
  // One removal at a time: a second signal waits for the first handler.
  const sigset_t ending = EndingSignals();
  SetHandler(SIGINT, OnCommandLineBreak, ending);
  for (int s : {SIGTERM, SIGHUP, SIGQUIT}) SetHandler(s, OnTerminate, ending);
  // A closed pipe must fail its write, not kill the program.
  SetHandler(SIGPIPE, SIG_IGN);
}

void HoldRemovalSignals() {
  const sigset_t ending = EndingSignals();
  sigprocmask(SIG_BLOCK, &ending, nullptr);
}

void IgnoreFileSizeSignal() { SetHandler(SIGXFSZ, SIG_IGN); }

bool BreakPending() { return g_break_pressed != 0; }

void ClearBreak() { g_break_pressed = 0; }

int BreakWakeFd() { return g_break_pipe[0]; }

bool ResumePending() { return g_resumed != 0; }

void ClearResume() { g_resumed = 0; }

}  // namespace common
