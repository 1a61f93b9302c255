// The terminal is given back as it was, whichever way a run ends: after a
// complete run, a run-time error, Ctrl-C at every wait, SIGTERM and SIGHUP;
// and a terminal that goes away ends the program instead of leaving it
// waiting. The modes are read through a second descriptor of the pty's
// master, kept open until the program has exited: what `stty -a` on that
// terminal would show.
#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "tests/support/directory_fixture.h"

namespace {

// Modes of a fresh pseudo-terminal: what every run starts with.
termios FreshModes() {
  int master = -1, slave = -1;
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  termios modes{};
  if (openpty(&master, &slave, nullptr, nullptr, &size) == 0) {
    tcgetattr(master, &modes);
    close(master);
    close(slave);
  }
  return modes;
}

// The same modes as `stty -a` lists them: flags, control characters and
// speeds.
void ExpectSameModes(const termios& got, const termios& want) {
  EXPECT_EQ(got.c_iflag, want.c_iflag);
  EXPECT_EQ(got.c_oflag, want.c_oflag);
  EXPECT_EQ(got.c_cflag, want.c_cflag);
  EXPECT_EQ(got.c_lflag, want.c_lflag);
  EXPECT_EQ(std::memcmp(got.c_cc, want.c_cc, sizeof got.c_cc), 0);
  EXPECT_EQ(cfgetispeed(&got), cfgetispeed(&want));
  EXPECT_EQ(cfgetospeed(&got), cfgetospeed(&want));
}

enum class Ending { kComplete, kError, kCtrlC, kTerminate, kHangUp };

struct Scenario {
  const char* name;
  bool dbcomp;           // else ljprint
  const char* typed;     // typed at the prompt before the waits, or null
  int enters;            // Enter presses at the pauses after that
  const char* wait_for;  // the screen text of the wait the ending meets
  Ending ending;
  int exit_code;
};

const Scenario kScenarios[] = {
    {"dbcomp complete", true, "T", 2, nullptr, Ending::kComplete, 0},
    {"dbcomp error", true, "MISSING", 0, nullptr, Ending::kError, 2},
    {"dbcomp Ctrl-C at the prompt", true, nullptr, 0,
     "filename : ", Ending::kCtrlC, 255},
    {"dbcomp Ctrl-C at the first pause", true, "T", 0, "swap = 1\r\n",
     Ending::kCtrlC, 255},
    {"dbcomp Ctrl-C at the second pause", true, "T", 1, "1,-2147483646,",
     Ending::kCtrlC, 255},
    {"dbcomp SIGTERM at the prompt", true, nullptr, 0,
     "filename : ", Ending::kTerminate, 128 + SIGTERM},
    {"dbcomp SIGTERM at the first pause", true, "T", 0, "swap = 1\r\n",
     Ending::kTerminate, 128 + SIGTERM},
    {"dbcomp SIGHUP at the second pause", true, "T", 1, "1,-2147483646,",
     Ending::kHangUp, 128 + SIGHUP},
    {"ljprint complete", false, "T.TXT", 0, nullptr, Ending::kComplete, 0},
    {"ljprint error", false, "MISSING", 0, nullptr, Ending::kError, 2},
    {"ljprint Ctrl-C at the prompt", false, nullptr, 0,
     "name : ", Ending::kCtrlC, 255},
    {"ljprint SIGTERM at the prompt", false, nullptr, 0,
     "name : ", Ending::kTerminate, 128 + SIGTERM},
    {"ljprint SIGHUP at the prompt", false, nullptr, 0,
     "name : ", Ending::kHangUp, 128 + SIGHUP},
};

class TerminalModes : public test_support::DirectoryTest {};

TEST_F(TerminalModes, RestoredHoweverTheRunEnds) {
  Put("T.DBL", ":A\r\nx\r\n");  // one key: "swap = 1", one listing line
  Put("T.TXT", "line\r\n");
  const termios fresh = FreshModes();
  for (const Scenario& s : kScenarios) {
    SCOPED_TRACE(s.name);
    session_ = test_support::PtySession{};
    test_support::StartPty(
        session_, s.dbcomp ? DBTOOLS_DBCOMP_PATH : DBTOOLS_LJPRINT_PATH, dir_);
    int master = dup(session_.master_fd);
    ASSERT_GE(master, 0);
    const char* prompt = s.dbcomp ? "filename : " : "name : ";
    ASSERT_TRUE(test_support::WaitForScreen(session_, prompt))
        << session_.screen;
    // While the program waits its modes are in force, so a restore that
    // did not happen would show.
    termios waiting{};
    ASSERT_EQ(tcgetattr(master, &waiting), 0);
    EXPECT_EQ(waiting.c_lflag & (ICANON | ECHO), 0u);

    if (s.typed != nullptr)
      test_support::TypeKeys(session_, std::string(s.typed) + "\r");
    for (int e = 0; e < s.enters; ++e) {
      ASSERT_TRUE(
          test_support::WaitForScreen(session_, e == 0 ? "swap = " : "1,"))
          << session_.screen;
      test_support::TypeKeys(session_, "\r");
    }
    if (s.wait_for != nullptr) {
      ASSERT_TRUE(test_support::WaitForScreen(session_, s.wait_for))
          << session_.screen;
    }
    switch (s.ending) {
      case Ending::kCtrlC:
        test_support::TypeKeys(session_, "\x03");
        break;
      case Ending::kTerminate:
        kill(session_.pid, SIGTERM);
        break;
      case Ending::kHangUp:
        kill(session_.pid, SIGHUP);
        break;
      case Ending::kComplete:
      case Ending::kError:
        break;
    }
    EXPECT_EQ(test_support::FinishPty(session_), s.exit_code)
        << session_.screen;
    termios after{};
    ASSERT_EQ(tcgetattr(master, &after), 0);
    close(master);
    ExpectSameModes(after, fresh);
  }
}

// Ctrl-Z where the program cannot be stopped: a process group with no
// parent in its session (the program run by `script -c`, or here the
// session leader of its pty) has its stop discarded by the kernel. The
// program goes on waiting for keys, so its modes must come back at once;
// a later Ctrl-C still gives the terminal back.
TEST_F(TerminalModes, SuspendThatCannotStopKeepsTheLineModes) {
  const termios fresh = FreshModes();
  for (const char* program : {DBTOOLS_DBCOMP_PATH, DBTOOLS_LJPRINT_PATH}) {
    SCOPED_TRACE(program);
    session_ = test_support::PtySession{};
    test_support::StartPty(session_, program, dir_);
    int master = dup(session_.master_fd);
    ASSERT_GE(master, 0);
    ASSERT_TRUE(test_support::WaitForScreen(session_, " : "))
        << session_.screen;
    kill(session_.pid, SIGTSTP);
    // The handler runs as soon as the signal arrives; give it time, then
    // the program must be waiting again, in its own modes.
    test_support::WaitForScreen(session_, "never shown", 300);
    std::string stat = test_support::ReadFileBytes(
        "/proc/" + std::to_string(session_.pid) + "/stat");
    std::size_t paren = stat.rfind(')');
    ASSERT_NE(paren, std::string::npos);
    EXPECT_EQ(stat.substr(paren + 2, 1), "S") << "not waiting: " << stat;
    termios waiting{};
    ASSERT_EQ(tcgetattr(master, &waiting), 0);
    EXPECT_EQ(waiting.c_lflag & (ICANON | ECHO), 0u);
    test_support::TypeKeys(session_, "\x03");
    EXPECT_EQ(test_support::FinishPty(session_), 255);
    termios after{};
    ASSERT_EQ(tcgetattr(master, &after), 0);
    close(master);
    ExpectSameModes(after, fresh);
  }
}

// The terminal goes away while the program waits for a key: the hang-up
// ends it, by the signal, at once.
TEST_F(TerminalModes, HangUpOfTheTerminalEndsAWaitingProgram) {
  Put("T.DBL", ":A\r\nx\r\n");
  struct Case {
    const char* name;
    const char* program;
    const char* typed;
    const char* wait_for;
  } cases[] = {
      {"dbcomp at the prompt", DBTOOLS_DBCOMP_PATH, nullptr, "filename : "},
      {"dbcomp at a pause", DBTOOLS_DBCOMP_PATH, "T\r", "swap = 1\r\n"},
      {"ljprint at the prompt", DBTOOLS_LJPRINT_PATH, nullptr, "name : "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    session_ = test_support::PtySession{};
    test_support::StartPty(session_, c.program, dir_);
    ASSERT_TRUE(test_support::WaitForScreen(
        session_, c.typed ? "filename : " : c.wait_for));
    if (c.typed != nullptr) {
      test_support::TypeKeys(session_, c.typed);
      ASSERT_TRUE(test_support::WaitForScreen(session_, c.wait_for))
          << session_.screen;
    }
    close(session_.master_fd);  // the last descriptor of the master
    session_.master_fd = session_.keys_fd = -1;
    EXPECT_EQ(test_support::FinishPty(session_, 5000), 128 + SIGHUP);
  }
}

// Ctrl-C while an open or a read waits on a FIFO ends the run as a break:
// "^C" on the terminal, exit code 255, the terminal given back.
TEST_F(TerminalModes, CtrlCEndsAWaitOnAFifo) {
  struct Case {
    const char* name;
    bool dbcomp;
    const char* fifo;
    bool writer;           // the test holds the FIFO's other end open
    const char* typed;     // typed at the prompt, or null: waits before it
    const char* wait_for;  // the screen once the program waits
  } cases[] = {
      {"ljprint opening LPT1 without a reader", false, "LPT1", false, nullptr,
       nullptr},
      {"ljprint reading a text nobody writes", false, "T.TXT", true, "T.TXT\r",
       "Printing ... \r\n\r\n"},
      {"dbcomp creating its data file without a reader", true, "T.DBS", false,
       "T\r", "T.IDX\r\n\r\n\r\n"},
  };
  Put("T.DBL", ":A\r\nx\r\n");
  const termios fresh = FreshModes();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(mkfifo(Path(c.fifo).c_str(), 0644), 0);
    int other_end = c.writer ? open(Path(c.fifo).c_str(), O_RDWR) : -1;
    session_ = test_support::PtySession{};
    test_support::StartPty(
        session_, c.dbcomp ? DBTOOLS_DBCOMP_PATH : DBTOOLS_LJPRINT_PATH, dir_);
    int master = dup(session_.master_fd);
    if (c.typed != nullptr) {
      ASSERT_TRUE(test_support::WaitForScreen(session_, " : "))
          << session_.screen;
      test_support::TypeKeys(session_, c.typed);
      ASSERT_TRUE(test_support::WaitForScreen(session_, c.wait_for))
          << session_.screen;
    }
    test_support::WaitForScreen(session_, "never shown",
                                300);  // the program waits
    EXPECT_FALSE(session_.exited);
    test_support::TypeKeys(session_, "\x03");
    EXPECT_EQ(test_support::FinishPty(session_), 255) << session_.screen;
    EXPECT_TRUE(ScreenEndsWith("^C\r\n")) << session_.screen;
    termios after{};
    ASSERT_EQ(tcgetattr(master, &after), 0);
    close(master);
    ExpectSameModes(after, fresh);
    if (other_end >= 0) close(other_end);
    std::filesystem::remove(Path(c.fifo));
  }
}

// An empty name with the keyboard as standard input: the text is typed in
// the terminal's own line mode, echoed by it; Ctrl-D ends the text and the
// program's own modes come back for what follows (CR LF written as is);
// Ctrl-C breaks at once.
TEST_F(TerminalModes, TextTypedAtTheTerminal) {
  const std::string body = std::string(20, ' ');
  const termios fresh = FreshModes();
  for (bool break_it : {false, true}) {
    SCOPED_TRACE(break_it ? "Ctrl-C" : "Ctrl-D");
    session_ = test_support::PtySession{};
    test_support::StartPty(session_, DBTOOLS_LJPRINT_PATH, dir_);
    int master = dup(session_.master_fd);
    ASSERT_TRUE(test_support::WaitForScreen(session_, "name : "))
        << session_.screen;
    test_support::TypeKeys(session_, "\r");
    ASSERT_TRUE(test_support::WaitForScreen(session_, "Printing ... \r\n\r\n"));
    test_support::WaitForScreen(session_, "never shown",
                                200);  // the modes change
    termios typing{};
    ASSERT_EQ(tcgetattr(master, &typing), 0);
    EXPECT_EQ(typing.c_lflag & (ICANON | ECHO | ISIG), ICANON | ECHO | ISIG);
    test_support::TypeKeys(session_, "hello\rworld\r");
    ASSERT_TRUE(test_support::WaitForScreen(session_, "hello\r\nworld\r\n"))
        << session_.screen;
    test_support::TypeKeys(session_, break_it ? "\x03" : "\x04");
    EXPECT_EQ(test_support::FinishPty(session_), break_it ? 255 : 0)
        << session_.screen;
    if (break_it) {
      EXPECT_NE(session_.screen.find("^C\r"), std::string::npos);
    } else {
      EXPECT_TRUE(ScreenEndsWith("world\r\n\r\nFinished.\r\n"))
          << session_.screen;
      std::string printed = Get("LPT1");
      EXPECT_NE(
          printed.find("\r\n\r\n" + body + "hello\r\n" + body + "world\r\n\f"),
          std::string::npos);
    }
    termios after{};
    ASSERT_EQ(tcgetattr(master, &after), 0);
    close(master);
    ExpectSameModes(after, fresh);
  }
}

// LPT1 a terminal, the program's own or another one: put in raw mode for
// the run (the console's own keeps its line modes), and given back its
// modes however the run ends.
TEST_F(TerminalModes, PrinterTerminalIsGivenBack) {
  Put("T.TXT", "line\r\n");
  const termios fresh = FreshModes();
  // The console's own terminal: /dev/tty is the terminal of whoever opens
  // it. Ctrl-C still breaks while the printer is the console.
  std::filesystem::create_symlink("/dev/tty", Path("LPT1"));
  for (const char* typed : {"T.TXT\r", "\x03"}) {
    SCOPED_TRACE(typed);
    session_ = test_support::PtySession{};
    test_support::StartPty(session_, DBTOOLS_LJPRINT_PATH, dir_);
    int master = dup(session_.master_fd);
    ASSERT_TRUE(test_support::WaitForScreen(session_, "name : "))
        << session_.screen;
    test_support::TypeKeys(session_, typed);
    EXPECT_EQ(test_support::FinishPty(session_), typed[0] == 'T' ? 0 : 255)
        << session_.screen;
    termios after{};
    ASSERT_EQ(tcgetattr(master, &after), 0);
    close(master);
    ExpectSameModes(after, fresh);
  }
  EXPECT_TRUE(ScreenEndsWith("^C\r\n"));

  // Another terminal.
  std::filesystem::remove(Path("LPT1"));
  int printer_master = -1, printer_slave = -1;
  char printer_name[128];
  ASSERT_EQ(
      openpty(&printer_master, &printer_slave, printer_name, nullptr, nullptr),
      0);
  termios before{};
  ASSERT_EQ(tcgetattr(printer_slave, &before), 0);
  std::filesystem::create_symlink(printer_name, Path("LPT1"));
  struct PrinterEnding {
    const char* typed;  // at the prompt; null: SIGTERM there
    int exit_code;
  } endings[] = {{"T.TXT\r", 0}, {"MISSING\r", 2}, {nullptr, 128 + SIGTERM}};
  for (const PrinterEnding& e : endings) {
    SCOPED_TRACE(e.exit_code);
    session_ = test_support::PtySession{};
    test_support::StartPty(session_, DBTOOLS_LJPRINT_PATH, dir_);
    ASSERT_TRUE(test_support::WaitForScreen(session_, "name : "))
        << session_.screen;
    termios printing{};
    ASSERT_EQ(tcgetattr(printer_slave, &printing), 0);
    EXPECT_EQ(printing.c_oflag & OPOST, 0u);  // raw while the run lasts
    if (e.typed != nullptr) {
      test_support::TypeKeys(session_, e.typed);
    } else {
      kill(session_.pid, SIGTERM);
    }
    EXPECT_EQ(test_support::FinishPty(session_), e.exit_code)
        << session_.screen;
    termios after{};
    ASSERT_EQ(tcgetattr(printer_slave, &after), 0);
    ExpectSameModes(after, before);
  }
  close(printer_slave);
  close(printer_master);
}

// Stopped and continued while a line is typed (Ctrl-Z, then fg): the
// prompt and the characters typed so far are shown again, and typing goes
// on in the same line.
TEST_F(TerminalModes, PromptRedrawnAfterStopAndContinue) {
  Put("T.DBL", ":A\r\nx\r\n");
  for (bool dbcomp : {true, false}) {
    SCOPED_TRACE(dbcomp ? "dbcomp" : "ljprint");
    const std::string prompt =
        dbcomp ? "  Source   filename : " : "Source file name : ";
    session_ = test_support::PtySession{};
    test_support::StartPty(
        session_, dbcomp ? DBTOOLS_DBCOMP_PATH : DBTOOLS_LJPRINT_PATH, dir_);
    ASSERT_TRUE(test_support::WaitForScreen(session_, prompt))
        << session_.screen;
    test_support::TypeKeys(session_, "MIS");
    ASSERT_TRUE(test_support::WaitForScreen(session_, prompt + "MIS"));
    std::size_t shown = session_.screen.size();
    kill(session_.pid, SIGSTOP);
    siginfo_t stopped{};  // the stop has taken effect before the SIGCONT
    ASSERT_EQ(
        waitid(P_PID, static_cast<id_t>(session_.pid), &stopped, WSTOPPED), 0);
    kill(session_.pid, SIGCONT);
    EXPECT_TRUE(test_support::WaitForScreen(session_, "\r" + prompt + "MIS",
                                            2000, shown))
        << session_.screen.substr(shown);
    test_support::TypeKeys(session_, "SING\r");
    EXPECT_EQ(test_support::FinishPty(session_),
              2);  // MISSING.DBL / MISSING: no such file
  }
}

// Arrow keys at the prompt send escape sequences: nothing of them reaches
// the name; Backspace after a UTF-8 character takes the whole character.
TEST_F(TerminalModes, EscapeSequencesAndUtf8AtThePrompt) {
  test_support::StartPty(session_, DBTOOLS_DBCOMP_PATH, dir_);
  ASSERT_TRUE(test_support::WaitForScreen(session_, "filename : "))
      << session_.screen;
  test_support::TypeKeys(session_, "MIS\x1b[D\x1b[A\x1bOSSI\xc3\xa9\x7fNG\r");
  EXPECT_EQ(test_support::FinishPty(session_), 2);
  EXPECT_NE(session_.screen.find("filename : MISSI\xc3\xa9\b \bNG\r\n"),
            std::string::npos)
      << session_.screen;
  EXPECT_NE(session_.screen.find("Index    filename : MISSING.IDX"),
            std::string::npos);
}

// Ctrl-\ (quit) at the prompt and at a pause is ignored like the other
// control characters: the dialogue goes on and ends as it would without.
TEST_F(TerminalModes, QuitKeyIsIgnored) {
  Put("T.DBL", ":A\r\nx\r\n");
  Put("T.TXT", "line\r\n");
  struct Case {
    const char* program;
    const char* prompt;
    const char* typed;
    int pauses;
  } cases[] = {{DBTOOLS_DBCOMP_PATH, "filename : ", "T", 2},
               {DBTOOLS_LJPRINT_PATH, "name : ", "T.TXT", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    session_ = test_support::PtySession{};
    test_support::StartPty(session_, c.program, dir_);
    ASSERT_TRUE(test_support::WaitForScreen(session_, c.prompt))
        << session_.screen;
    test_support::TypeKeys(session_, "\x1c");
    test_support::TypeKeys(session_, std::string(c.typed) + "\x1c\r");
    for (int p = 0; p < c.pauses; ++p) {
      ASSERT_TRUE(
          test_support::WaitForScreen(session_, p == 0 ? "swap = " : "1,"))
          << session_.screen;
      test_support::TypeKeys(session_, "\x1c");
      test_support::TypeKeys(session_, "\r");
    }
    EXPECT_EQ(test_support::FinishPty(session_), 0) << session_.screen;
    EXPECT_NE(session_.screen.find(std::string(c.prompt) + c.typed + "\r\n"),
              std::string::npos)
        << session_.screen;
  }
}

}  // namespace
