#include "common/program_exit.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "common/temporary_files.h"

namespace common {

SavedTerminals g_saved_terminals;

namespace {

constexpr int kRemovalSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

void OnRemovalSignal(int signal_number) {
  RestoreTerminalModes();  // a printer that is a terminal
  RemoveTemporaryFiles();
  if (signal_number == SIGINT) _exit(kBreakExitCode);
  signal(signal_number, SIG_DFL);
  raise(signal_number);
}

}  // namespace

void RestoreTerminalModes() {
  if (!g_saved_terminals.changed) return;
  g_saved_terminals.changed = 0;
  // The device first, at once (a printer that takes nothing more must not
  // hold up the way out); the console last, so that when both are one
  // terminal it gets the modes it had before the program started.
  const SavedTerminals& saved = g_saved_terminals;
  if (saved.device_fd >= 0) {
    tcsetattr(saved.device_fd, TCSANOW, &saved.device_modes);
  }
  if (saved.terminal_fd >= 0) {
    tcsetattr(saved.terminal_fd, TCSADRAIN, &saved.terminal_modes);
  }
}

void ExitProgram(int code) {
  RestoreTerminalModes();
  RemoveTemporaryFiles();
  std::exit(code);
}

void EndWithFailure(const Failure& failure, const char* program) {
  ReportFailure(failure, program);
  ExitProgram(failure.number);
}

void InstallRemovalHandlers() {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = OnRemovalSignal;
  sigemptyset(&action.sa_mask);
  // One removal at a time: a second signal waits for the first handler.
  for (int s : kRemovalSignals) sigaddset(&action.sa_mask, s);
  for (int s : kRemovalSignals) sigaction(s, &action, nullptr);
  // A closed pipe must fail its write, not kill the program.
  signal(SIGPIPE, SIG_IGN);
}

void IgnoreFileSizeSignal() {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = SIG_IGN;
  sigemptyset(&action.sa_mask);
  sigaction(SIGXFSZ, &action, nullptr);
}

void HoldRemovalSignals() {
  sigset_t mask;
  sigemptyset(&mask);
  for (int s : kRemovalSignals) sigaddset(&mask, s);
  sigprocmask(SIG_BLOCK, &mask, nullptr);
}

}  // namespace common
