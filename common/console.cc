#include "common/console.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/files.h"
#include "common/output_line.h"
#include "common/program_exit.h"
#include "common/run_error.h"
#include "common/signals.h"
#include "common/terminal_modes.h"

namespace common {

namespace {

constexpr Site kSiteScreenWrite{0x0001, 0x0001};
constexpr Site kSiteKeyRead{0x0001, 0x0002};

// The rest of a screen write that the first write(2) did not finish
// (`first` is its result): an interrupted write is retried for the part
// not yet written, after the break check. Kept out of line so that the
// usual write saves no registers for it.
[[gnu::noinline]] void FinishScreenWrite(Console& console,
                                         std::string_view bytes,
                                         ssize_t first) {
  std::size_t done = 0;
  for (ssize_t n = first;;
       n = write(console.screen_fd, bytes.data() + done, bytes.size() - done)) {
    if (n < 0 && errno == EINTR) {
      CheckBreak(console);
      continue;
    }
    if (n <= 0) {
      throw RunTimeFailure(
          n < 0 ? ErrorNumberForErrno(errno, kWriting) : kShortWrite,
          kSiteScreenWrite);
    }
    done += static_cast<std::size_t>(n);
    if (done == bytes.size()) return;
  }
}

// One write(2) of the whole text.
void WriteScreen(Console& console, std::string_view bytes) {
  if (bytes.empty()) return;
  ssize_t n = write(console.screen_fd, bytes.data(), bytes.size());
  if (n != static_cast<ssize_t>(bytes.size())) {
    FinishScreenWrite(console, bytes, n);
  }
}

// Writes `text` with every CR LF as LF alone: the line ends of a stream.
void WriteWithLineFeeds(int fd, std::string_view text, Site site) {
  FileHandle out;
  out.fd = fd;
  AssignText(out.name,
             fd == STDERR_FILENO ? "standard error" : "standard output");
  char lf_text[512];
  while (!text.empty()) {
    std::size_t n = 0;
    while (!text.empty() && n < sizeof lf_text) {
      if (!(text.size() >= 2 && text[0] == '\r' && text[1] == '\n')) {
        lf_text[n++] = text[0];
      }
      text.remove_prefix(1);
    }
    WriteBlock(out, lf_text, n, site);
  }
}

// The characters of a typed line so far.
struct TypedLine {
  char chars[kMaxTypedLine];
  std::size_t length = 0;
};

// Keys after ESC that belong to one sequence: ESC [ parameters final, ESC O
// and one key, or ESC and one key. A sequence arrives at once; an ESC with
// nothing after it within this time is the Escape key alone.
constexpr int kEscapeWaitMs = 50;
constexpr int kMaxEscapeKeys = 32;

// Writes the prompt and the typed characters again, on the line the
// cursor is on, after the program was stopped and continued.
void RedrawTypedLine(Console& console, const TypedLine& typed) {
  ClearResume();
  if (!console.is_terminal) return;
  OutputLine line;
  PutChar(line, '\r');
  PutText(line, std::string_view(console.prompt, console.prompt_length));
  PutText(line, std::string_view(typed.chars, typed.length));
  WriteScreen(console, line.view());
}

// Whether a key can be read within `wait_ms` milliseconds.
bool KeyArrives(Console& console, int wait_ms) {
  pollfd wait = {console.key_fd, POLLIN, 0};
  return poll(&wait, 1, wait_ms) > 0;
}

// Reads one key; false at the end of the keyboard input.
bool ReadKey(Console& console, unsigned char& key, const TypedLine& typed) {
  for (;;) {
    CheckBreak(console);
    if (ResumePending()) RedrawTypedLine(console, typed);
    if (!console.keys_from_file) {
      pollfd waits[2] = {{console.key_fd, POLLIN, 0},
                         {BreakWakeFd(), POLLIN, 0}};
      if (poll(waits, 2, -1) < 0 && errno != EINTR) {
        throw RunTimeFailure(ErrorNumberForErrno(errno, kReading),
                             kSiteKeyRead);
      }
      if (waits[0].revents == 0) continue;  // woken for the break check
    }
    ssize_t n = read(console.key_fd, &key, 1);
    if (n == 1) return true;
    if (n == 0) return false;
    if (errno == EINTR) continue;
    throw RunTimeFailure(ErrorNumberForErrno(errno, kReading), kSiteKeyRead);
  }
}

// Reads and drops the rest of an escape sequence whose ESC has been read.
void SkipEscapeSequence(Console& console, const TypedLine& typed) {
  unsigned char key;
  if (!KeyArrives(console, kEscapeWaitMs) || !ReadKey(console, key, typed)) {
    return;
  }
  if (key == 'O') {
    if (KeyArrives(console, kEscapeWaitMs)) ReadKey(console, key, typed);
    return;
  }
  if (key != '[') return;
  // Parameter and intermediate bytes (0x20 to 0x3F), then a final byte.
  for (int i = 0; i < kMaxEscapeKeys; ++i) {
    if (!KeyArrives(console, kEscapeWaitMs) || !ReadKey(console, key, typed)) {
      return;
    }
    if (key < 0x20 || key > 0x3F) return;
  }
}

// Removes the last UTF-8 character: its continuation bytes and its lead.
void EraseLastCharacter(TypedLine& typed) {
  while (typed.length > 0 &&
         (static_cast<unsigned char>(typed.chars[typed.length - 1]) & 0xC0) ==
             0x80) {
    --typed.length;
  }
  if (typed.length > 0) --typed.length;
}

// Adds to the kept prompt what `text` leaves on the screen's last line.
// Out of line: most writes end a line, and those need none of this.
[[gnu::noinline]] void KeepPartLine(Console& console, std::string_view text) {
  std::size_t end = text.rfind('\n');
  if (end != std::string_view::npos) {
    console.prompt_length = 0;
    text.remove_prefix(end + 1);
  }
  std::size_t room = kMaxPromptKept - console.prompt_length;
  std::size_t count = text.size() < room ? text.size() : room;
  std::memcpy(console.prompt + console.prompt_length, text.data(), count);
  console.prompt_length += count;
}

// Keeps what is written after the last line end, for RedrawTypedLine.
void KeepPrompt(Console& console, std::string_view text) {
  if (!text.empty() && text.back() == '\n') {
    console.prompt_length = 0;
  } else {
    KeepPartLine(console, text);
  }
}

// The echo of typed keys: shown, but not part of the prompt.
void Echo(Console& console, std::string_view text) {
  CheckBreak(console);
  WriteScreen(console, text);
}

// Discards typed-ahead keys of `key_terminal` (none when -1), echoes the
// break on `screen_fd` and throws the break's failure.
[[noreturn]] void EndWithBreak(int key_terminal, int screen_fd) {
  ClearBreak();
  if (key_terminal >= 0) tcflush(key_terminal, TCIFLUSH);
  static constexpr char kBreakEcho[] = "^C\r\n";
  [[maybe_unused]] ssize_t n =
      write(screen_fd, kBreakEcho, sizeof kBreakEcho - 1);
  throw ReportedFailure(kBreakExitCode);
}

}  // namespace

bool IsTerminal(int fd) { return isatty(fd) == 1; }

bool IsConsoleTerminal(const Console& console, int fd) {
  // The console is the controlling terminal; only that one has a
  // foreground process group for this process.
  return console.is_terminal && isatty(fd) == 1 && tcgetpgrp(fd) >= 0;
}

void UseTerminalLineMode(Console& console) {
  if (console.is_terminal) EnterTextModes();
}

int OpenTerminalForText() {
  return open("/dev/tty", O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

void UseProgramModes(Console& console) {
  if (console.is_terminal) LeaveTextModes();
}

void OpenConsole(Console& console) {
  InstallDialogueSignals();
  int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd >= 0 && isatty(fd)) {
    console.key_fd = fd;
    console.screen_fd = fd;
    console.is_terminal = true;
    EnterLineModes(fd);
    return;
  }
  if (fd >= 0) close(fd);
  console.key_fd = STDIN_FILENO;
  console.screen_fd = STDOUT_FILENO;
  console.is_terminal = false;
  struct stat info;
  console.keys_from_file =
      fstat(STDIN_FILENO, &info) == 0 && S_ISREG(info.st_mode);
}

void OpenStreamConsole(Console& console, const char* program, bool verbose) {
  console.key_fd = -1;
  console.screen_fd = verbose ? STDOUT_FILENO : -1;
  console.is_terminal = false;
  console.is_stream = true;
  console.program = program;
}

void AttachConsole(Console& console, int key_fd, int screen_fd) {
  console.key_fd = key_fd;
  console.screen_fd = screen_fd;
  console.is_terminal = false;
}

void CheckBreak(Console& console) {
  if (!BreakPending()) return;
  EndWithBreak(console.is_terminal ? console.key_fd : -1, console.screen_fd);
}

void WaitForInput(int fd) {
  for (;;) {
    pollfd waits[2] = {{fd, POLLIN, 0}, {BreakWakeFd(), POLLIN, 0}};
    int ready = poll(waits, 2, -1);
    // First the break: Ctrl-C also flushes a terminal's typed input, so the
    // input poll(2) saw may be gone and the read would wait for more.
    CheckBreakWhileWaiting();
    if (ready < 0 && errno != EINTR) return;  // the read itself will tell
    if (ready > 0 && waits[0].revents != 0) return;
  }
}

void CheckBreakWhileWaiting() {
  if (!BreakPending()) return;
  // The console's terminal, or standard output without one (also before
  // the console is opened).
  int terminal = g_saved_terminals.terminal_fd;
  EndWithBreak(terminal, terminal >= 0 ? terminal : STDOUT_FILENO);
}

void ClearScreen(Console& console) {
  if (!console.is_stream) WriteText(console, "\x1b[2J\x1b[H");
}

void WriteText(Console& console, std::string_view text) {
  CheckBreak(console);
  if (!console.is_stream) {
    WriteScreen(console, text);
    KeepPrompt(console, text);
  } else if (console.screen_fd >= 0) {
    WriteWithLineFeeds(console.screen_fd, text, kSiteScreenWrite);
  }
}

void WriteRefusal(Console& console, std::string_view line) {
  if (!console.is_stream) {
    WriteText(console, line);
    return;
  }
  OutputLine message;
  PutText(message, console.program);
  PutText(message, ": ");
  PutText(message, line);
  WriteWithLineFeeds(STDERR_FILENO, message.view(), kSiteScreenWrite);
}

void WriteLine(Console& console, std::string_view text) {
  OutputLine line;
  PutText(line, text);
  PutLineEnd(line);
  WriteText(console, line.view());
}

std::size_t ReadTypedLine(Console& console, char* out, std::size_t capacity) {
  TypedLine typed;
  unsigned char key;
  ClearResume();  // a resume before the line began needs no redraw
  while (ReadKey(console, key, typed)) {
    if (key == '\r' || key == '\n') break;
    if (key == 27) {
      SkipEscapeSequence(console, typed);
    } else if (key == 8 || key == 127) {
      if (typed.length > 0) {
        EraseLastCharacter(typed);
        Echo(console, "\b \b");
      }
    } else if (key >= 32 && typed.length < kMaxTypedLine) {
      typed.chars[typed.length++] = static_cast<char>(key);
      Echo(console, std::string_view(&typed.chars[typed.length - 1], 1));
    }
    // Other control characters, and keys past the limit, are refused.
  }
  WriteText(console, "\r\n");
  std::size_t kept = typed.length < capacity ? typed.length : capacity;
  std::memcpy(out, typed.chars, kept);
  return kept;
}

void WaitForEnter(Console& console) {
  if (console.is_stream) return;
  char discarded[kMaxTypedLine];
  ReadTypedLine(console, discarded, sizeof discarded);
}

}  // namespace common
