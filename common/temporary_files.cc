#include "common/temporary_files.h"

#include <signal.h>
#include <unistd.h>

#include <cstring>

#include "common/console.h"
#include "common/files.h"
#include "common/run_error.h"

namespace {

// The names as C strings. A name is complete before the count includes
// it, so a handler never sees half a name. Like the terminal modes, the
// list is needed by every way out, signal handlers included.
char g_names[kMaxTemporaryFiles][kSignificantNameLength + 1];
volatile sig_atomic_t g_count = 0;

constexpr int kRemovalSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

void OnRemovalSignal(int signal_number) {
  RestoreTerminalModes();  // a printer that is a terminal
  RemoveTemporaryFiles();
  if (signal_number == SIGINT) _exit(kBreakExitCode);
  signal(signal_number, SIG_DFL);
  raise(signal_number);
}

}  // namespace

void AddTemporaryFile(std::string_view name) {
  if (g_count >= kMaxTemporaryFiles) return;
  std::size_t n = name.size() < kSignificantNameLength ? name.size()
                                                       : kSignificantNameLength;
  std::memcpy(g_names[g_count], name.data(), n);
  g_names[g_count][n] = '\0';
  g_count = g_count + 1;
}

void ForgetTemporaryFiles() { g_count = 0; }

void RemoveTemporaryFiles() {
  for (int i = 0; i < g_count; ++i) unlink(g_names[i]);
  g_count = 0;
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

void HoldRemovalSignals() {
  sigset_t mask;
  sigemptyset(&mask);
  for (int s : kRemovalSignals) sigaddset(&mask, s);
  sigprocmask(SIG_BLOCK, &mask, nullptr);
}
