// End-to-end runs of the built program under a pseudo-terminal, each in a
// fresh directory where LPT1 is a regular file unless a test makes it
// something else.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "tests/support/printer_stream.h"
#include "tests/support/pty_session.h"
#include "tests/support/temp_files.h"

namespace ljprint {

namespace {

const std::string kProgram = DBTOOLS_LJPRINT_PATH;

const std::string kClear = "\x1b[2J\x1b[H";

using test_support::DialogueToPrinting;
using test_support::DialogueToPrompt;

std::string CompleteDialogue(const std::string& name) {
  return DialogueToPrinting(name) + "\r\nFinished.\r\n";
}

// `title` carries the two blanks that SetTitle adds, so filler and title fill 126 columns: "PAGE
// " is 6 characters after 120 blanks, and number 1 follows as "  1". A number of more than three
// digits is not cut and makes the line longer.
std::string Header(int number, const std::string& title = "PAGE  ") {
  std::string digits = std::to_string(number);
  if (digits.size() < 3) digits.insert(0, 3 - digits.size(), ' ');
  return std::string(126 - title.size(), ' ') + title + digits + "\r\n";
}

std::string HeaderArea(int number) { return Header(number) + "\r\n\r\n"; }

std::string Body(const std::string& text, std::size_t margin = 20) {
  return std::string(margin, ' ') + text + "\r\n";
}

// Terminal and standard output are kept apart: with a terminal the dialogue shows in `screen`,
// while a runtime error report arrives in `out`.
struct RunResult {
  int exit_code = -1;
  std::string screen;
  std::string out;
  std::string printer;  // LPT1 when it is a regular file
};

// Runs ljprint in `dir`, types `name` and Enter at the prompt.
RunResult RunLjprint(const std::string& dir, const std::string& name,
                     const test_support::PtyOptions& options = {}) {
  test_support::PtySession session;
  test_support::StartPty(session, kProgram, dir, options);
  // EXPECT and not ASSERT, since a fatal assertion cannot return from a function that has a
  // result; a run that never shows the prompt still goes on to FinishPty.
  EXPECT_TRUE(test_support::WaitForScreen(session, "Source file name : "))
      << session.screen << session.out;
  test_support::TypeKeys(session, name + "\r");
  RunResult result;
  result.exit_code = test_support::FinishPty(session);
  result.screen = session.screen;
  result.out = session.out;
  struct stat info;
  // lstat does not follow links, so an LPT1 that is a symbolic link leaves `printer` empty, as
  // does one that is not there. A FIFO is not opened here either, where the read could block.
  if (lstat((dir + "/LPT1").c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
    result.printer = test_support::ReadFileBytes(dir + "/LPT1");
  }
  return result;
}

TEST(LjprintEndToEndTest, WorkedExampleThroughTheWholeRun) {
  std::string dir = test_support::MakeTempDir();
  test_support::WriteFileBytes(
      dir + "/report.txt",
      ".TT Report\r\n.LM 4\r\nFirst line\r\n.PN 7\r\n.FF\r\n"
      "Second line\r\n.NP\r\n.FF\r\nThird line\r\n");
  RunResult r = RunLjprint(dir, "report.txt");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.screen, CompleteDialogue("report.txt"));
  // "Report" and its two blanks are 8 characters, which leaves 118 of the 126. .PN 7 comes after
  // page 1 has begun, so it shows one page later, as 8, because EndPage adds 1 before the next
  // header. .NP leaves the third page with three bare line ends.
  const std::string filler(118, ' ');
  EXPECT_EQ(r.printer,
            test_support::kSetup + filler + "Report    1\r\n" + "\r\n\r\n" +
                "    First line\r\n" + "\f" + filler + "Report    8\r\n" +
                "\r\n\r\n" + "    Second line\r\n" + "\f" + "\r\n\r\n\r\n" +
                "    Third line\r\n" + "\f" + test_support::kRestore);
}

TEST(LjprintEndToEndTest, ReadsTheTextByTheTextFileRules) {
  const std::string cut(255, 'x');
  std::string lf_lines;  // 300 characters with line feeds, no CR
  for (int i = 0; i < 6; ++i) lf_lines += std::string(49, 'y') + "\n";
  // A text whose one line is also its last gets no header, because StartPage finds the text at its
  // end: that is why the case of bare line feeds expects a body alone. In "one\r\ntwo" the second
  // line is still unread when the first is printed, so the header appears. The empty text gets
  // just the form feed of FinishText.
  struct Case {
    const char* name;
    std::string text;
    std::string printed;  // between set-up and restore
  } cases[] = {
      {"empty text", "", "\f"},
      {"Ctrl-Z in the middle ends the text",
       "one\r\ntwo\r\n\x1athree\r\nfour\r\n",
       HeaderArea(1) + Body("one") + Body("two") + "\f"},
      {"a line of 300 characters gives its first 255, the rest is dropped",
       cut + std::string(45, 'z') + "\r\nnext\r\n",
       HeaderArea(1) + Body(cut) + Body("next") + "\f"},
      {"line feeds alone are ordinary characters", "a\nb\nc\n",
       Body("a\nb\nc\n") + "\f"},
      {"a long line of line feeds is cut at 255 up to its CR",
       lf_lines + "\rlast\r",
       HeaderArea(1) + Body(lf_lines.substr(0, 255)) + Body("last") + "\f"},
      {"a last line without a line end is printed", "one\r\ntwo",
       HeaderArea(1) + Body("one") + Body("two") + "\f"},
  };
  for (const Case& c : cases) {
    std::string dir = test_support::MakeTempDir();
    test_support::WriteFileBytes(dir + "/text", c.text);
    RunResult r = RunLjprint(dir, "text");
    EXPECT_EQ(r.exit_code, 0) << c.name;
    EXPECT_EQ(r.screen, CompleteDialogue("text")) << c.name;
    EXPECT_EQ(r.printer,
              test_support::kSetup + c.printed + test_support::kRestore)
        << c.name;
  }
}

TEST(LjprintEndToEndTest, EmptyNamePrintsStandardInput) {
  std::string dir = test_support::MakeTempDir();
  test_support::WriteFileBytes(dir + "/notes.txt", "first\r\nsecond\r\n");
  test_support::PtyOptions options;
  // The name is still typed at the terminal; just the text comes from this file, so the dialogue
  // stays out of `out`.
  options.stdin_path = dir + "/notes.txt";
  RunResult r = RunLjprint(dir, "", options);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.screen, CompleteDialogue(""));
  EXPECT_EQ(r.printer, test_support::kSetup + HeaderArea(1) + Body("first") +
                           Body("second") + "\f" + test_support::kRestore);
}

TEST(LjprintEndToEndTest, WithoutTerminalTheTextFollowsTheTypedName) {
  // The keyboard is standard input: the empty name, then the text.
  std::string dir = test_support::MakeTempDir();
  test_support::PtyOptions options;
  options.no_terminal = true;
  test_support::PtySession session;
  test_support::StartPty(session, kProgram, dir, options);
  test_support::TypeKeys(session, "\rfirst\rsecond\r");
  // The end of the input is what ends the text here. -1 marks the descriptor as closed in the
  // session, so that its number is not used again.
  close(session.keys_fd);
  session.keys_fd = -1;
  EXPECT_EQ(test_support::FinishPty(session), 0);
  EXPECT_EQ(session.out, CompleteDialogue(""));
  EXPECT_EQ(test_support::ReadFileBytes(dir + "/LPT1"),
            test_support::kSetup + HeaderArea(1) + Body("first") +
                Body("second") + "\f" + test_support::kRestore);
}

TEST(LjprintEndToEndTest, PrinterMayBeAFifo) {
  std::string dir = test_support::MakeTempDir();
  test_support::WriteFileBytes(dir + "/text", "one\r\ntwo\r\n");
  ASSERT_EQ(mkfifo((dir + "/LPT1").c_str(), 0600), 0);
  std::string received;
  // Opening a FIFO waits for the other end, so the reader needs a thread of its own beside the
  // program that writes.
  std::thread reader([&] {
    int fd = open((dir + "/LPT1").c_str(), O_RDONLY);
    char buffer[4096];
    ssize_t n;
    while (fd >= 0 && (n = read(fd, buffer, sizeof buffer)) > 0) {
      received.append(buffer, static_cast<std::size_t>(n));
    }
    if (fd >= 0) close(fd);
  });
  test_support::PtySession session;
  test_support::StartPty(session, kProgram, dir);
  // Kept now and checked after the join: a fatal assertion here would leave the test with the
  // thread still joinable, and its destructor would then end the whole test program.
  bool prompted = test_support::WaitForScreen(session, "Source file name : ");
  test_support::TypeKeys(session, "text\r");
  int code = test_support::FinishPty(session);
  // Should the program never have opened the FIFO, this lets the reader's
  // open return (it fails harmlessly once the reader is done).
  int unblock = open((dir + "/LPT1").c_str(), O_WRONLY | O_NONBLOCK);
  if (unblock >= 0) close(unblock);
  // `received` belongs to the reader thread until this join; reading it earlier would be a data
  // race.
  reader.join();
  EXPECT_TRUE(prompted);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(received, test_support::kSetup + HeaderArea(1) + Body("one") +
                          Body("two") + "\f" + test_support::kRestore);
}

TEST(LjprintEndToEndTest, SourceThatCannotBeOpenedStopsAfterTheSetup) {
  // `error` is both the exit code and the number in the report: 2 for a file that is not there, 3
  // for a directory that is not there.
  struct Case {
    std::string name;
    int error;
  } cases[] = {
      {"missing.txt", 2},
      {"nodir/missing.txt", 3},
  };
  for (const Case& c : cases) {
    std::string dir = test_support::MakeTempDir();
    RunResult r = RunLjprint(dir, c.name);
    char report[64];
    std::snprintf(report, sizeof report, "Runtime error %03d at 0020:0002.\r\n",
                  c.error);
    EXPECT_EQ(r.exit_code, c.error) << c.name;
    EXPECT_EQ(r.out, report) << c.name;
    EXPECT_EQ(r.screen, DialogueToPrinting(c.name)) << c.name;
    // RunDialogue sends the set-up before it opens the text, and the restore sequence belongs to
    // PrintWholeText, which is not reached. The 16 bytes are the three set-up sequences of 2, 9
    // and 5 bytes.
    EXPECT_EQ(r.printer, test_support::kSetup) << c.name;
    EXPECT_EQ(r.printer.size(), 16u) << c.name;
  }
}

TEST(LjprintEndToEndTest, CtrlCAtThePromptEndsWithCaret) {
  std::string dir = test_support::MakeTempDir();
  test_support::PtySession session;
  test_support::StartPty(session, kProgram, dir);
  ASSERT_TRUE(test_support::WaitForScreen(session, "Source file name : "));
  test_support::TypeKeys(session, "\x03");
  EXPECT_EQ(test_support::FinishPty(session), 255);
  EXPECT_EQ(session.screen, DialogueToPrompt() + "^C\r\n");
  EXPECT_EQ(session.out, "");
  // OpenPrinter creates LPT1 before the prompt, but the set-up is sent after the name is read, so
  // the file is there and empty.
  EXPECT_TRUE(test_support::FileExists(dir + "/LPT1"));
  EXPECT_EQ(test_support::ReadFileBytes(dir + "/LPT1"), "");
}

// LPT1 that is the text itself (a symbolic or hard link to it, or the
// standard input when the name is empty) is refused before the printer is
// emptied or written: the text stays whole.
TEST(LjprintEndToEndTest, PrinterThatIsTheTextIsRefused) {
  const std::string text = "precious\r\n";
  struct Case {
    const char* name;
    bool hard_link;
    std::string typed;  // empty: the standard input is LPT1
    std::string message;
  } cases[] = {
      {"LPT1 a symlink to the text", false, "T.TXT",
       "LPT1 is the same file as T.TXT: not printed"},
      {"LPT1 a hard link to the text", true, "T.TXT",
       "LPT1 is the same file as T.TXT: not printed"},
      {"the standard input is LPT1", false, "",
       "LPT1 is the same file as the standard input: not printed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string dir = test_support::MakeTempDir();
    test_support::WriteFileBytes(dir + "/T.TXT", text);
    test_support::PtyOptions options;
    // Here LPT1 is a file of its own that holds the text; T.TXT is a bystander that must stay
    // whole.
    if (c.typed.empty()) {
      test_support::WriteFileBytes(dir + "/LPT1", text);
      options.stdin_path = dir + "/LPT1";
    } else if (c.hard_link) {
      // A hard link has a path of its own, so comparing names would not show that both are one
      // file.
      ASSERT_EQ(link((dir + "/T.TXT").c_str(), (dir + "/LPT1").c_str()), 0);
    } else {
      ASSERT_EQ(symlink("T.TXT", (dir + "/LPT1").c_str()), 0);
    }
    RunResult r = RunLjprint(dir, c.typed, options);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.screen, DialogueToPrinting(c.typed) + c.message + "\r\n");
    // Both names are read back, because EmptyPrinterFile would have emptied the shared file had it
    // run before the check.
    EXPECT_EQ(test_support::ReadFileBytes(dir + "/T.TXT"), text);
    EXPECT_EQ(test_support::ReadFileBytes(dir + "/LPT1"), text);
  }
}

}  // namespace

}  // namespace ljprint
