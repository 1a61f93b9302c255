// The console: the terminal as screen and keyboard, the line editor, and
// acting on Ctrl-Break (its handler is in signals.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/short_string.h"

namespace common {

// Most characters a typed line holds.
constexpr std::size_t kMaxTypedLine = 126;

// Most characters of the screen line kept for a redraw (a prompt).
constexpr std::size_t kMaxPromptKept = 160;

// The screen and keyboard of a run. With a controlling terminal both are
// /dev/tty; without one the keyboard is standard input and the screen
// standard output.
// A command-line run has a stream console instead: no keyboard, the
// screen standard output (or nothing, when quiet) with LF line ends.
struct Console {
  int key_fd = -1;
  int screen_fd = -1;
  bool is_terminal = false;
  bool is_stream = false;  // LF line ends, no keyboard, no clearing
  // The keyboard is a regular file: a read of it never waits, so none
  // needs the wait that lets Ctrl-Break end it.
  bool keys_from_file = false;
  const char* program = nullptr;  // names a stream console's messages
  // What the program wrote after the last line end: the prompt of a typed
  // line, written again with the typed characters after a suspend.
  char prompt[kMaxPromptKept];
  std::size_t prompt_length = 0;
};

// Opens the console, puts the terminal into line-input mode and installs
// the dialogue's signal handlers (see signals.h).
void OpenConsole(Console& console);

// Makes `console` a stream console of `program`: the screen is standard
// output when `verbose`, else nothing is shown; the pauses do not wait.
void OpenStreamConsole(Console& console, const char* program, bool verbose);

// Whether what is written to `console` is shown: not on a stream console
// that shows nothing, whose callers need not put their lines together.
inline bool ShowsText(const Console& console) {
  return !console.is_stream || console.screen_fd >= 0;
}

// Uses the given descriptors as the console (no terminal set-up); for tests.
void AttachConsole(Console& console, int key_fd, int screen_fd);

// Fills the screen with blanks and homes the cursor.
void ClearScreen(Console& console);

// Writes `text` to the screen in one write.
void WriteText(Console& console, std::string_view text);

// Writes `text` and a line end (CR LF) to the screen in one write.
void WriteLine(Console& console, std::string_view text);

// Shows a refusal line (with its CR LF): on the screen, or on standard
// error after the program name for a stream console.
void WriteRefusal(Console& console, std::string_view line);

// Reads one typed line with echo into `out` (at most `capacity` characters
// kept) and returns its length. At most 126 characters are taken; an
// escape sequence (an arrow or function key) is dropped whole; Backspace
// erases one UTF-8 character; after a suspend the prompt and the typed
// characters are shown again.
std::size_t ReadTypedLine(Console& console, char* out, std::size_t capacity);

// Reads one typed line into `line`, keeping its first Capacity characters.
template <std::size_t Capacity>
void ReadLine(Console& console, ShortString<Capacity>& line) {
  line.length =
      static_cast<std::uint8_t>(ReadTypedLine(console, line.chars, Capacity));
}

// Reads a typed line and discards it: the pause until Enter.
void WaitForEnter(Console& console);

// When Ctrl-Break has been pressed since the last check, echoes "^C" and
// throws the reported failure of exit code 255; called by every console
// write and read.
void CheckBreak(Console& console);

// The same for waits outside the console (an open or read of a FIFO, a
// pipe or a terminal): "^C" goes to the console's terminal, or to standard
// output when there is none.
void CheckBreakWhileWaiting();

// Whether `fd` is a terminal.
bool IsTerminal(int fd);

// Whether `fd` is the console's own terminal.
bool IsConsoleTerminal(const Console& console, int fd);

// While a text is typed at the console's terminal: the terminal's own line
// mode (canonical input with kernel echo and editing, Enter giving LF,
// Ctrl-D ending the text, Ctrl-C a break), kept across a suspend.
void UseTerminalLineMode(Console& console);

// A second, non-blocking descriptor of the console's terminal for reading
// a text typed at it: Ctrl-C flushes typed input, so a read after a wait
// must not block on what is gone. -1 when it cannot be opened.
int OpenTerminalForText();

// The program's own modes again, after UseTerminalLineMode.
void UseProgramModes(Console& console);

// Waits until `fd` has input (or its end) to read; Ctrl-Break pressed while
// it waits ends the run. Input that is there is read without a break check.
void WaitForInput(int fd);

}  // namespace common
