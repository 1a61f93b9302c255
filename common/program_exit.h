// The ways a program ends: on every one of them (a normal end, a failure
// caught in main, Ctrl-C, a signal) the terminals get their modes back and
// the temporary files are removed. The one module that ends a program.
#pragma once

#include <signal.h>
#include <termios.h>

#include "common/run_error.h"

namespace common {

// Exit code after Ctrl-Break.
constexpr int kBreakExitCode = 255;

// The terminals whose modes the run changed and the modes they had before.
// Needed by every way out, signal handlers included, so it is one global
// record, written by the console.
struct SavedTerminals {
  int terminal_fd = -1;  // the console's terminal
  termios terminal_modes{};
  int device_fd = -1;    // a terminal used as a device (a printer)
  termios device_modes{};
  volatile sig_atomic_t changed = 0;  // modes changed since the last restore
};

extern SavedTerminals g_saved_terminals;

// Puts the terminals back into the modes they had before the program
// changed them; safe to call at any time, also from a signal handler.
void RestoreTerminalModes();

// Restores the terminal, removes the registered temporary files and ends
// the program with `code`.
[[noreturn]] void ExitProgram(int code);

// Reports `failure` (see ReportFailure; `program` null for the dialogue)
// and ends the program with its number: the catch of each program's main.
[[noreturn]] void EndWithFailure(const Failure& failure, const char* program);

// Ctrl-C (SIGINT) restores the terminal modes, removes the temporary files
// and ends the run with exit code 255; SIGTERM, SIGHUP and SIGQUIT do the
// same and end it by the signal. For runs without the console dialogue.
void InstallRemovalHandlers();

// A write past the file-size limit (ulimit -f) fails with EFBIG, reported
// like a full disk, instead of killing the program by SIGXFSZ.
void IgnoreFileSizeSignal();

// Holds back those signals until the run ends: the renames that put the
// new files in place must all happen or none.
void HoldRemovalSignals();

}  // namespace common
