// ljprint from the command line, end to end: the same printer stream as
// the dialogue into LPT1, a named output or standard output, --lf and its
// warning, and the failures: their messages, exit codes and the output
// left uncreated or untouched.
#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/command_line_cases.h"
#include "tests/support/command_run.h"
#include "tests/support/directory_fixture.h"
#include "tests/support/printer_stream.h"

namespace {

constexpr char kProgram[] = LJPRINT_PROGRAM;

// A text of `lines` lines with dot commands, long lines and page breaks.
std::string GeneratedText(int lines, const std::string& end = "\r\n") {
  std::string text = ".TT Generated" + end + ".LM 4" + end;
  for (int i = 0; i < lines; ++i) {
    text += "line " + std::to_string(i) + end;
    if (i % 97 == 0) text += ".FF" + end;
    if (i % 151 == 0) text += std::string(300, 'w') + end;
    if (i % 211 == 0) text += ".PN 40" + end;
  }
  return text;
}

class LjprintCommandLine : public test_support::DirectoryTest {
 protected:
  test_support::CommandRun Run(const std::vector<std::string>& args,
                               const test_support::CommandOptions& options = {}) {
    return test_support::RunCommand(kProgram, args, dir_, options);
  }
  // The printer stream the dialogue sends for the file `name` of the test
  // directory, printed in a directory of its own.
  std::string PrintByDialogue(const std::string& name) {
    std::string dir = test_support::MakeTempDir();
    test_support::WriteFileBytes(dir + "/" + name, Get(name));
    test_support::PtySession session;
    test_support::StartPty(session, kProgram, dir);
    EXPECT_TRUE(test_support::WaitForScreen(session, "Source file name : "));
    test_support::TypeKeys(session, name + "\r");
    EXPECT_EQ(test_support::FinishPty(session), 0);
    EXPECT_TRUE(session.screen.find("Finished.") != std::string::npos);
    std::string stream = test_support::ReadFileBytes(dir + "/LPT1");
    std::filesystem::remove_all(dir);
    return stream;
  }
};

TEST_F(LjprintCommandLine, SameStreamAsTheDialogueWhereverItGoes) {
  struct Case {
    std::string what;
    std::string text;
  } cases[] = {
      {"many pages", GeneratedText(1000)},
      {"an empty text", ""},
      {"no line end at the end", "first\r\nlast"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Put("notes.txt", c.text);
    std::string stream = PrintByDialogue("notes.txt");
    ASSERT_GE(stream.size(), 45u);

    test_support::CommandRun to_lpt1 = Run({"notes.txt"});
    EXPECT_EQ(to_lpt1.exit_code, 0);
    EXPECT_EQ(to_lpt1.out + to_lpt1.err, "");
    EXPECT_EQ(Get("LPT1"), stream);

    test_support::CommandRun to_file = Run({"-o", "out.pcl", "notes.txt"});
    EXPECT_EQ(to_file.exit_code, 0);
    EXPECT_EQ(Get("out.pcl"), stream);

    test_support::CommandOptions from_stdin;
    from_stdin.stdin_path = Path("notes.txt");
    for (std::vector<std::string> args :
         {std::vector<std::string>{"-o", "-"},
          std::vector<std::string>{"--output=-", "-"},
          std::vector<std::string>{"-o-", "--lf", "notes.txt"}}) {
      test_support::CommandRun to_stdout = Run(args, from_stdin);
      EXPECT_EQ(to_stdout.exit_code, 0) << args[0];
      EXPECT_EQ(to_stdout.out, stream) << args[0];
      EXPECT_EQ(to_stdout.err, "") << args[0];
    }
  }
}

TEST_F(LjprintCommandLine, LinuxLineEndsWithLf) {
  std::string dos = GeneratedText(300);
  Put("notes.txt", dos);
  ASSERT_EQ(Run({"-o", "dos.pcl", "notes.txt"}).exit_code, 0);
  std::string reference = Get("dos.pcl");
  for (const test_support::LineEndCase& c :
       test_support::LineEndCases(dos, GeneratedText(300, "\r"), 500)) {
    SCOPED_TRACE(c.what);
    Put("notes.txt", c.text);
    test_support::CommandRun lf = Run({"--lf", "notes.txt"});
    std::string with_lf = Get("LPT1");
    test_support::CommandRun dos_rules = Run({"notes.txt"});
    test_support::ExpectLineEndRuns(c, test_support::LoneLfWarning("ljprint", "notes.txt", c.warning_line),
                                    reference, lf, with_lf, dos_rules, Get("LPT1"));
  }
}

TEST_F(LjprintCommandLine, UsageHelpAndVersionNeverTouchTheOutput) {
  const test_support::AnswerCase cases[] = {
      {{"--help"}, 0, "Usage: ljprint [OPTIONS] [FILE]\n", ""},
      {{"--version"}, 0, "ljprint 1.0\n", ""},
      {{"-V", "notes.txt"}, 0, "ljprint 1.0\n", ""},
      {{"-q", "notes.txt"}, 2, "", "ljprint: unknown option -q\nUsage:"},
      {{"notes.txt", "-o"}, 2, "", "ljprint: -o needs the name"},
      {{"a", "b"}, 2, "", "ljprint: only one FILE"},
  };
  Put("notes.txt", "text\r\n");
  for (const test_support::AnswerCase& c : cases) {
    SCOPED_TRACE(c.args[0]);
    test_support::ExpectAnswer(Run(c.args), c);
    EXPECT_EQ(Files(), std::vector<std::string>{"notes.txt"});
  }
}

TEST_F(LjprintCommandLine, FailuresNameTheFile) {
  std::filesystem::create_directory(Path("dir"));
  ASSERT_EQ(symlink("/proc/self/mem", Path("mem").c_str()), 0);
  Put("notes.txt", "text\r\n");
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    std::string message;
    std::string lpt1;  // what LPT1 holds afterwards
  } cases[] = {
      // The text cannot be opened: the output is neither created nor
      // emptied.
      {{"missing"},
       2,
       "ljprint: missing: No such file or directory\n",
       "earlier job"},
      {{"-o", "new.pcl", "missing"},
       2,
       "ljprint: missing: No such file or directory\n",
       "earlier job"},
      {{"none/notes.txt"},
       3,
       "ljprint: none/notes.txt: No such file or directory\n",
       "earlier job"},
      {{"dir"}, 5, "ljprint: dir: Is a directory\n", "earlier job"},
      // The output cannot be opened or written.
      {{"-o", "dir", "notes.txt"},
       5,
       "ljprint: dir: Is a directory\n",
       "earlier job"},
      {{"-o", "none/x", "notes.txt"},
       3,
       "ljprint: none/x: No such file or directory\n",
       "earlier job"},
      {{"-o", "/dev/full", "notes.txt"},
       159,
       "ljprint: /dev/full: No space left on device\n",
       "earlier job"},
      // A name the file system would get cut to 79 characters.
      {{std::string(80, 'n')},
       1,
       "ljprint: " + std::string(80, 'n') +
           ": name too long: file names keep 79 characters\n",
       "earlier job"},
      // A read fault in the middle: the set-up has gone out.
      {{"mem"}, 161, "ljprint: mem: Input/output error\n", test_support::kSetup},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    Put("LPT1", "earlier job");
    test_support::CommandRun run = Run(c.args);
    EXPECT_EQ(run.exit_code, c.exit_code);
    EXPECT_EQ(run.err, c.message);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(Get("LPT1"), c.lpt1);
    EXPECT_FALSE(test_support::FileExists(Path("new.pcl")));
  }
}

// Ctrl-C while the text is awaited ends the run with 255 and gives a
// printer that is a terminal its modes back.
TEST_F(LjprintCommandLine, CtrlCEndsWith255AndRestoresATerminalPrinter) {
  int master = -1;
  int slave = -1;
  char slave_name[64];
  ASSERT_EQ(openpty(&master, &slave, slave_name, nullptr, nullptr), 0);
  termios before;
  tcgetattr(slave, &before);
  ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
  test_support::CommandOptions options;
  options.stdin_path = Path("fifo");
  test_support::CommandRun run;
  test_support::StartCommand(run, kProgram, {"-o", slave_name}, dir_, options);
  int writer = open(Path("fifo").c_str(), O_WRONLY);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(write(writer, "line\r\n", 6), 6);
  // The set-up has reached the printer: its modes are the program's.
  std::string received;
  char buffer[256];
  while (received.size() < 16) {
    ssize_t n = read(master, buffer, sizeof buffer);
    ASSERT_GT(n, 0);
    received.append(buffer, static_cast<std::size_t>(n));
  }
  kill(run.pid, SIGINT);
  EXPECT_EQ(test_support::FinishCommand(run), 255);
  termios after;
  tcgetattr(slave, &after);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  close(writer);
  close(slave);
  close(master);
}

}  // namespace
