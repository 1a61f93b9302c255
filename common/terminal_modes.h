// The terminal modes of a run: the console's line modes, the terminal's
// own line mode while a text is typed at it, the raw modes of a terminal
// used as a device, and the modes each had before, which every way out
// gives back (see signals.h and program_exit.h).
#pragma once

#include <signal.h>
#include <termios.h>

namespace common {

// The terminals whose modes the run changed and the modes they had before.
// Needed by every way out, signal handlers included, so it is one global
// record.
struct SavedTerminals {
  int terminal_fd = -1;  // the console's terminal
  termios terminal_modes{};
  int device_fd = -1;  // a terminal used as a device (a printer)
  termios device_modes{};
  volatile sig_atomic_t changed = 0;  // modes changed since the last restore
};

extern SavedTerminals g_saved_terminals;

// Keeps the modes of the console's terminal `fd` and gives it the line
// modes: non-canonical input without kernel echo, signals on, output
// untranslated (the program echoes and writes CR LF itself).
void EnterLineModes(int fd);

// The terminal's own line mode for a text typed at the console's terminal:
// canonical input with kernel echo and editing, Enter giving LF, Ctrl-D
// ending the text, Ctrl-C a break.
void EnterTextModes();

// The line modes again after EnterTextModes; nothing when not in it.
void LeaveTextModes();

// Puts the terminal `fd`, used as a device (a terminal as printer), into
// raw mode; nothing for the console's own terminal, whose line modes
// translate no output either and leave Ctrl-C working.
void MakeDeviceRaw(int fd);

// Gives the terminals the program's modes again, after a stop; safe in a
// signal handler.
void ReapplyTerminalModes();

// Puts the terminals back into the modes they had before the program
// changed them; safe to call at any time, also from a signal handler.
void RestoreTerminalModes();

}  // namespace common
