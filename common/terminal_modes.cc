#include "common/terminal_modes.h"

#include <unistd.h>

namespace common {

SavedTerminals g_saved_terminals;

namespace {

// The modes the program gives the terminals (those they had before are
// kept in g_saved_terminals). Set before any handler can use them.
termios g_line_modes;
termios g_text_modes;  // the terminal's line mode, for a typed text
volatile sig_atomic_t g_text_modes_in_use = 0;
termios g_device_raw_modes;

}  // namespace

void EnterLineModes(int fd) {
  if (tcgetattr(fd, &g_saved_terminals.terminal_modes) != 0) return;
  g_line_modes = g_saved_terminals.terminal_modes;
  g_line_modes.c_lflag &=
      ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
  g_line_modes.c_lflag |= ISIG;
  g_line_modes.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON);
  g_line_modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  g_line_modes.c_cc[VMIN] = 1;
  g_line_modes.c_cc[VTIME] = 0;
  // Ctrl-\ arrives as a key, ignored like the other control characters;
  // as the quit character it would also flush the keys typed ahead.
  g_line_modes.c_cc[VQUIT] = _POSIX_VDISABLE;
  g_saved_terminals.terminal_fd = fd;
  g_saved_terminals.changed = 1;
  ReapplyTerminalModes();
}

void EnterTextModes() {
  if (g_saved_terminals.terminal_fd < 0) return;
  g_text_modes = g_saved_terminals.terminal_modes;
  g_text_modes.c_lflag |= ICANON | ECHO | ECHOE | ECHOK | ISIG | IEXTEN;
  // The program echoes "^C" itself when it breaks.
  g_text_modes.c_lflag &= ~static_cast<tcflag_t>(ECHOCTL);
  g_text_modes.c_iflag |= ICRNL;
  g_text_modes.c_iflag &= ~static_cast<tcflag_t>(INLCR | IGNCR);
  g_text_modes.c_oflag |= OPOST | ONLCR;
  g_text_modes_in_use = 1;
  ReapplyTerminalModes();
}

void LeaveTextModes() {
  if (!g_text_modes_in_use) return;
  g_text_modes_in_use = 0;
  ReapplyTerminalModes();
}

void MakeDeviceRaw(int fd) {
  if (g_saved_terminals.terminal_fd >= 0 && tcgetpgrp(fd) >= 0) return;
  if (tcgetattr(fd, &g_saved_terminals.device_modes) != 0) return;
  g_device_raw_modes = g_saved_terminals.device_modes;
  cfmakeraw(&g_device_raw_modes);
  g_saved_terminals.device_fd = fd;
  g_saved_terminals.changed = 1;
  tcsetattr(fd, TCSANOW, &g_device_raw_modes);
}

void ReapplyTerminalModes() {
  // The device's raw modes first: when it is the console's own terminal,
  // the console's line modes are what the keyboard needs.
  const SavedTerminals& saved = g_saved_terminals;
  if (saved.device_fd >= 0) {
    tcsetattr(saved.device_fd, TCSANOW, &g_device_raw_modes);
  }
  if (saved.terminal_fd >= 0) {
    tcsetattr(saved.terminal_fd, TCSADRAIN,
              g_text_modes_in_use ? &g_text_modes : &g_line_modes);
  }
}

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

}  // namespace common
