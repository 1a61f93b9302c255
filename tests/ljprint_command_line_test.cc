// ljprint from the command line, end to end: the same printer stream as
// the dialogue into LPT1, a named output or standard output, --line-ends
// and the DOS rule's warning, the warnings of text the printer loses, the
// page options, and the failures: their messages, exit codes and the
// output left uncreated or untouched. The stream into a file or a pipe
// goes in blocks: a full disk in the middle, a text that waits, and a
// printer device that still gets one write(2) per printer write.
#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/command_line_cases.h"
#include "tests/support/command_run.h"
#include "tests/support/directory_fixture.h"
#include "tests/support/printer_stream.h"

namespace {

constexpr char kProgram[] = DBTOOLS_LJPRINT_PATH;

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
  test_support::CommandRun Run(
      const std::vector<std::string>& args,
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
    int cut_lines;  // lines cut at the right edge of the page
    int first_cut;  // the first of them
  } cases[] = {
      {"many pages", GeneratedText(1000), 7, 5},
      {"an empty text", "", 0, 0},
      {"no line end at the end", "first\r\nlast", 0, 0},
      // Several blocks of the gathered stream.
      {"more than a block", GeneratedText(40000), 265, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Put("notes.txt", c.text);
    std::string stream = PrintByDialogue("notes.txt");
    ASSERT_GE(stream.size(), 45u);
    // The one warning the command line gives of such a text.
    auto warning = [&c](const std::string& file) -> std::string {
      if (c.cut_lines == 0) return "";
      return "ljprint: warning: " + file + ": " + std::to_string(c.cut_lines) +
             " lines cut at the right edge of the page (the first line " +
             std::to_string(c.first_cut) +
             "), which holds 133 characters with the margin (129 on A4)\n";
    };

    test_support::CommandRun to_lpt1 = Run({"notes.txt"});
    EXPECT_EQ(to_lpt1.exit_code, 0);
    EXPECT_EQ(to_lpt1.out, "");
    EXPECT_EQ(to_lpt1.err, warning("notes.txt"));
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
      EXPECT_EQ(to_stdout.err,
                warning(args.back() == "-" ? "standard input" : args.back()))
          << args[0];
    }
  }
}

TEST_F(LjprintCommandLine, LineEndsByTheFirstOrAsAsked) {
  for (const test_support::LineEndCase& c : test_support::LineEndCases(
           GeneratedText(300), GeneratedText(300, "\r"), 500)) {
    SCOPED_TRACE(c.what);
    Put("notes.txt", c.as_crlf);
    ASSERT_EQ(
        Run({"--line-ends", "dos", "-o", "linux.pcl", "notes.txt"}).exit_code,
        0);
    std::string as_linux = Get("linux.pcl");
    Put("notes.txt", c.text);
    test_support::CommandOptions from_stdin;
    from_stdin.stdin_path = Path("notes.txt");
    for (const test_support::LineEndRun& r : test_support::LineEndRuns()) {
      std::vector<std::string> args = r.options;
      args.push_back("notes.txt");
      test_support::CommandRun run = Run(args);
      test_support::ExpectLineEndRun(
          c, r,
          test_support::LoneLfWarning("ljprint", "notes.txt", c.warning_line),
          run, Get("LPT1"), as_linux);
      // The standard input is read by the same rule, decided as it comes.
      args.back() = "-";
      args.insert(args.end(), {"-o", "-"});
      test_support::CommandRun piped = Run(args, from_stdin);
      test_support::ExpectLineEndRun(
          c, r,
          test_support::LoneLfWarning("ljprint", "standard input",
                                      c.warning_line),
          piped, piped.out, as_linux);
    }
  }
}

// The stream of `text` printed byte for byte in the C locale, with the
// selection `selection` (empty: none) after the 16 bytes of the set-up.
std::string StreamWithSelection(const std::string& stream,
                                const std::string& selection) {
  return stream.substr(0, 16) + selection + stream.substr(16);
}

TEST_F(LjprintCommandLine, CharacterSetsByOptionAndLocale) {
  const std::string utf8 = "Caf\xC3\xA9 \xC3\xBC\r\n.TT \xC3\xA9t\xC3\xA9\r\nx";
  const std::string cp437 = "Caf\x82 \x81\r\n.TT \x82t\x82\r\nx";
  struct Case {
    std::string what;
    std::vector<std::string> environment;
    std::vector<std::string> options;
    std::string text;
    std::string printed;    // the text as it goes out, byte for byte
    std::string selection;  // after the set-up; empty: none
  } cases[] = {
      {"a UTF-8 locale",
       {"LC_ALL=C.UTF-8"},
       {},
       utf8,
       "Caf\xC5 \xCF\r\n.TT \xC5t\xC5\r\nx",
       "\x1b(8U"},
      {"LANG alone",
       {"LC_ALL=", "LANG=C.UTF-8"},
       {},
       utf8,
       "Caf\xC5 \xCF\r\n.TT \xC5t\xC5\r\nx",
       "\x1b(8U"},
      {"LC_CTYPE over LANG",
       {"LC_ALL=", "LANG=C", "LC_CTYPE=C.UTF-8"},
       {},
       utf8,
       "Caf\xC5 \xCF\r\n.TT \xC5t\xC5\r\nx",
       "\x1b(8U"},
      {"the C locale", {}, {}, utf8, utf8, ""},
      {"--encoding utf-8",
       {},
       {"--encoding", "utf-8"},
       utf8,
       "Caf\xC5 \xCF\r\n.TT \xC5t\xC5\r\nx",
       "\x1b(8U"},
      {"--symbol-set",
       {"LC_ALL=C.UTF-8"},
       {"--symbol-set=ISO-8859-1"},
       utf8,
       "Caf\xE9 \xFC\r\n.TT \xE9t\xE9\r\nx",
       "\x1b(0N"},
      {"a cp437 text",
       {"LC_ALL=C.UTF-8"},
       {"--encoding", "IBM437"},
       cp437,
       cp437,
       "\x1b(10U"},
      {"a cp437 text on cp850",
       {},
       {"--encoding", "cp437", "--symbol-set", "cp850"},
       cp437,
       cp437,
       "\x1b(12U"},
      {"a symbol set alone",
       {},
       {"--symbol-set", "cp437"},
       cp437,
       cp437,
       "\x1b(10U"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Put("printed.txt", c.printed);
    ASSERT_EQ(Run({"-o", "printed.pcl", "printed.txt"}).exit_code, 0);
    Put("notes.txt", c.text);
    test_support::CommandOptions options;
    options.environment = c.environment;
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"-o", "-", "notes.txt"});
    test_support::CommandRun run = Run(args, options);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, StreamWithSelection(Get("printed.pcl"), c.selection));
  }
}

TEST_F(LjprintCommandLine, ConversionWarnsOnceOfEachKind) {
  test_support::CommandOptions utf8_locale;
  utf8_locale.environment = {"LC_ALL=C.UTF-8"};
  struct Case {
    std::string what;
    std::string text;
    std::string printed;
    std::string err;
  } cases[] = {
      {"characters Roman-8 lacks",
       "plain\r\n\xE2\x80\x9Cq\xE2\x80\x9D\r\n\xE4\xB8\xAD 5\xE2\x82\xAC\r\n",
       "plain\r\n\"q\"\r\n? 5EUR\r\n",
       "ljprint: warning: notes.txt: 4 characters not in the symbol set "
       "Roman-8 printed transliterated or as ?, the first in line 2 (another "
       "set: --symbol-set)\n"},
      {"bytes that are not UTF-8", "ok\r\nok\r\n\x82t\xE9 \xFF\r\n\xFF",
       "ok\r\nok\r\n\x82t\xE9 \xFF\r\n\xFF",
       "ljprint: warning: notes.txt: line 3 holds bytes that are not valid "
       "UTF-8, sent as they are (name the text's character set with "
       "--encoding, as in --encoding cp437)\n"},
      {"both", "\xFF\r\n\xE2\x80\x9C\r\n", "\xFF\r\n\"\r\n",
       "ljprint: warning: notes.txt: 1 character not in the symbol set "
       "Roman-8 printed transliterated or as ?, the first in line 2 (another "
       "set: --symbol-set)\n"
       "ljprint: warning: notes.txt: line 1 holds bytes that are not valid "
       "UTF-8, sent as they are (name the text's character set with "
       "--encoding, as in --encoding cp437)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Put("printed.txt", c.printed);
    ASSERT_EQ(Run({"-o", "printed.pcl", "printed.txt"}).exit_code, 0);
    Put("notes.txt", c.text);
    test_support::CommandRun run = Run({"-o", "-", "notes.txt"}, utf8_locale);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.out, StreamWithSelection(Get("printed.pcl"), "\x1b(8U"));
  }
}

TEST_F(LjprintCommandLine, DialogueIgnoresTheLocale) {
  Put("notes.txt", "Caf\xC3\xA9 \xE2\x80\x9Cq\xE2\x80\x9D\r\n\xFF\r\n");
  ASSERT_EQ(Run({"-o", "c.pcl", "notes.txt"}).exit_code, 0);
  test_support::PtyOptions options;
  options.environment = {"LC_ALL=C.UTF-8"};
  test_support::StartPty(session_, kProgram, dir_, options);
  ASSERT_TRUE(test_support::WaitForScreen(session_, "Source file name : "));
  test_support::TypeKeys(session_, "notes.txt\r");
  EXPECT_EQ(test_support::FinishPty(session_), 0);
  EXPECT_EQ(Get("LPT1"), Get("c.pcl"));
}

// The three warnings of text the printer loses, each once with the count
// and the first line; --quiet silences them (and the others); the stream
// is that of the dialogue either way.
TEST_F(LjprintCommandLine, WarnsOfTextThePrinterLoses) {
  const std::string cut =
      " cut at the right edge of the page (FIRST), which holds 133 "
      "characters with the margin (129 on A4)\n";
  const std::string dropped =
      " beginning with \".\" dropped as no dot command (FIRST); "
      "--no-dot-commands prints them as text\n";
  const std::string tabbed =
      " holding tabs (FIRST); the printer sets tabs every 8 columns from the "
      "edge of the page, not from the margin\n";
  // "ljprint: warning: notes.txt: " COUNT, `what` with FIRST filled in.
  auto warning = [](int count, int first, std::string what) {
    what.replace(
        what.find("FIRST"), 5,
        (count == 1 ? "line " : "the first line ") + std::to_string(first));
    return "ljprint: warning: notes.txt: " + std::to_string(count) +
           (count == 1 ? " line" : " lines") + what;
  };
  struct Case {
    const char* what;
    std::string text;
    std::string err;
  } cases[] = {
      {"all three",
       "Intro\r\n...and this line\r\n.tt lower case\r\n\tindented\r\n" +
           std::string(140, 'w') + "\r\n\tagain\r\n.LM 0\r\n" +
           std::string(134, 'v') + "\r\n" + std::string(133, 'k') + "\r\n",
       warning(2, 5, cut) + warning(2, 2, dropped) + warning(2, 4, tabbed)},
      {"one of each", "a\r\n.\r\nb\tc\r\n" + std::string(114, 'x') + "\r\n",
       warning(1, 4, cut) + warning(1, 2, dropped) + warning(1, 3, tabbed)},
      {"a command is no loss, nor a full line",
       ".NET and .profile\r\n.FF\r\n" + std::string(113, 'x') + "\r\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Put("notes.txt", c.text);
    std::string stream = PrintByDialogue("notes.txt");
    test_support::CommandRun loud = Run({"notes.txt"});
    EXPECT_EQ(loud.exit_code, 0);
    EXPECT_EQ(loud.err, c.err);
    EXPECT_EQ(Get("LPT1"), stream);
    test_support::CommandRun quiet = Run({"--quiet", "notes.txt"});
    EXPECT_EQ(quiet.exit_code, 0);
    EXPECT_EQ(quiet.err, "");
    EXPECT_EQ(Get("LPT1"), stream);
  }
  // --quiet silences the warning of the line ends as well.
  Put("notes.txt", "a\r\nb\nc\r\n");
  EXPECT_NE(Run({"notes.txt"}).err, "");
  EXPECT_EQ(Run({"notes.txt", "--quiet"}).err, "");
}

// Each page option prints the stream of the text with its dot line before
// the first line, byte for byte; they are obeyed title, first page,
// margin, no page numbers, whatever their order.
TEST_F(LjprintCommandLine, PageOptionsAreTheirDotLines) {
  std::string text = "first\r\nsecond\r\n";
  for (int i = 0; i < 80; ++i) text += "line " + std::to_string(i) + "\r\n";
  text += ".FF\r\n.TT Later\r\nlast\r\n";
  Put("notes.txt", text);
  struct Case {
    std::vector<std::string> options;
    std::string dot_lines;
  } cases[] = {
      {{"--title", "Report"}, ".TT Report\r\n"},
      {{"--title=Quarterly report"}, ".TT Quarterly report\r\n"},
      {{"--title", ""}, ".TT \r\n"},
      {{"--title", std::string(200, 't')},
       ".TT " + std::string(200, 't') + "\r\n"},
      {{"--margin", "4"}, ".LM 4\r\n"},
      {{"--margin=0"}, ".LM 0\r\n"},
      {{"--margin", "300"}, ".LM 300\r\n"},
      {{"--margin", "-5"}, ".LM -5\r\n"},
      {{"--margin", "$10"}, ".LM $10\r\n"},
      {{"--first-page", "7"}, ".PN 7\r\n"},
      {{"--first-page", "99999"}, ".PN 99999\r\n"},
      {{"--first-page", "-3"}, ".PN -3\r\n"},
      {{"--no-page-numbers"}, ".NP\r\n"},
      {{"--no-page-numbers", "--title", "T"}, ".TT T\r\n.NP\r\n"},
      {{"--margin", "2", "--no-page-numbers", "--first-page", "3", "--title",
        "X"},
       ".TT X\r\n.PN 3\r\n.LM 2\r\n.NP\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.options));
    Put("with.txt", c.dot_lines + text);
    test_support::CommandRun with_lines = Run({"-o", "-", "with.txt"});
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"-o", "-", "notes.txt"});
    test_support::CommandRun with_options = Run(args);
    EXPECT_EQ(with_options.exit_code, 0);
    EXPECT_EQ(with_options.out, with_lines.out);
    EXPECT_NE(with_options.out, Run({"-o", "-", "notes.txt"}).out);
  }
}

// A title is typed in the locale's character set (else taken to be in the
// text's) and printed in the symbol set, as the same dot line in the text
// itself would be.
TEST_F(LjprintCommandLine, TitleInTheLocalesCharacterSet) {
  struct Case {
    std::string what;
    std::string lc_all;
    std::vector<std::string> options;
    std::string text;
    std::string dot_line;  // in the text's character set
  } cases[] = {
      {"UTF-8 title, cp437 text",
       "C.UTF-8",
       {"--encoding", "cp437"},
       "Caf\x82\r\n",
       ".TT Caf\x82\r\n"},
      {"UTF-8 title, UTF-8 text",
       "C.UTF-8",
       {},
       "Caf\xC3\xA9\r\n",
       ".TT Caf\xC3\xA9\r\n"},
      {"C locale: the text's set",
       "C",
       {"--encoding", "utf-8"},
       "Caf\xC3\xA9\r\n",
       ".TT Caf\xC3\xA9\r\n"},
      {"C locale, no set: bytes as typed",
       "C",
       {},
       "Caf\xC3\xA9\r\n",
       ".TT Caf\xC3\xA9\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test_support::CommandOptions options;
    options.environment = {"LC_ALL=" + c.lc_all};
    Put("with.txt", c.dot_line + c.text);
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"-o", "-", "with.txt"});
    test_support::CommandRun with_line = Run(args, options);
    Put("notes.txt", c.text);
    args = c.options;
    args.insert(args.end(), {"--title", "Caf\xC3\xA9", "-o", "-", "notes.txt"});
    test_support::CommandRun with_option = Run(args, options);
    EXPECT_EQ(with_option.exit_code, 0);
    EXPECT_EQ(with_option.err, "");
    EXPECT_EQ(with_option.out, with_line.out);
  }
}

// Characters of a title that the symbol set lacks are warned of apart
// from the text's, and --quiet silences that warning too.
TEST_F(LjprintCommandLine, TitleCharactersTheSymbolSetLacks) {
  test_support::CommandOptions utf8_locale;
  utf8_locale.environment = {"LC_ALL=C.UTF-8"};
  const std::string title = "\xE4\xB8\xAD \xE2\x80\x9Cq\xE2\x80\x9D";
  Put("with.txt", ".TT " + title + "\r\nbody\r\n");
  test_support::CommandRun with_line =
      Run({"-o", "-", "with.txt"}, utf8_locale);
  Put("notes.txt", "body\r\n");
  test_support::CommandRun titled =
      Run({"--title", title, "-o", "-", "notes.txt"}, utf8_locale);
  EXPECT_EQ(titled.exit_code, 0);
  EXPECT_EQ(titled.out, with_line.out);
  EXPECT_EQ(titled.err,
            "ljprint: warning: --title: 3 characters not in the symbol set "
            "Roman-8 printed transliterated or as ? (another set: "
            "--symbol-set)\n");
  test_support::CommandRun quiet =
      Run({"--quiet", "--title", title, "-o", "-", "notes.txt"}, utf8_locale);
  EXPECT_EQ(quiet.err, "");
  EXPECT_EQ(quiet.out, with_line.out);
}

// --no-dot-commands prints lines that begin with "." as body lines; the
// page options still act.
TEST_F(LjprintCommandLine, NoDotCommandsPrintsThemAsText) {
  const std::string text = ".FF\r\n.TT x\r\n.\r\nbody\r\n.LM 0\r\nend\r\n";
  // The stream of the text with "_" for each "." at a line's start, the
  // "_" then put back: the stream of those lines printed as text.
  auto as_text = [this](const std::string& dot_lines, std::string t) {
    for (std::size_t at = 0; (at = t.find('.', at)) != std::string::npos; ++at)
      t[at] = '_';
    Put("underscored.txt", dot_lines + t);
    std::string stream = Run({"-o", "-", "underscored.txt"}).out;
    for (char& c : stream) {
      if (c == '_') c = '.';
    }
    return stream;
  };
  Put("notes.txt", text);
  test_support::CommandRun plain =
      Run({"--no-dot-commands", "-o", "-", "notes.txt"});
  EXPECT_EQ(plain.exit_code, 0);
  EXPECT_EQ(plain.err, "");
  EXPECT_EQ(plain.out, as_text("", text));
  test_support::CommandRun titled =
      Run({"--title", "T", "--no-dot-commands", "--margin", "3", "-o", "-",
           "notes.txt"});
  EXPECT_EQ(titled.out, as_text(".TT T\r\n.LM 3\r\n", text));
}

TEST_F(LjprintCommandLine, PageOptionValuesAreChecked) {
  Put("notes.txt", "text\r\n");
  const std::string usage =
      "\nUsage: ljprint [OPTIONS] [FILE]\nTry 'ljprint --help'.\n";
  struct Case {
    std::vector<std::string> args;
    std::string problem;
  } cases[] = {
      {{"--margin", "x", "notes.txt"}, "--margin takes a number, not x"},
      {{"--margin", "4 ", "notes.txt"}, "--margin takes a number, not 4 "},
      {{"--first-page", "", "notes.txt"}, "--first-page takes a number, not "},
      {{"--first-page", "99999999999", "notes.txt"},
       "--first-page takes a number, not 99999999999"},
      {{"notes.txt", "--first-page"}, "--first-page takes a number"},
      {{"notes.txt", "--title"}, "--title needs a TEXT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.problem);
    test_support::CommandRun r = Run(c.args);
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.err, "ljprint: " + c.problem + usage);
    EXPECT_FALSE(std::filesystem::exists(Path("LPT1")));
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
      {{"--encoding", "ebcdic", "notes.txt"},
       2,
       "",
       "ljprint: --encoding takes one of utf-8, cp437, cp850, cp852, latin1, "
       "latin2, latin9, cp1252, roman8, not ebcdic\nUsage:"},
      {{"--symbol-set=utf-8", "notes.txt"},
       2,
       "",
       "ljprint: --symbol-set takes one of cp437, cp850, cp852, latin1, "
       "latin2, latin9, cp1252, roman8, not utf-8\nUsage:"},
      {{"notes.txt", "--encoding"},
       2,
       "",
       "ljprint: --encoding takes one of utf-8, cp437"},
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
      {{"mem"},
       161,
       "ljprint: mem: Input/output error\n",
       test_support::kSetup},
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

// The disk filling up in the middle of a stream written in blocks: the
// file keeps what fitted, the block cut short is a write fault, as a
// printer write cut short is.
TEST_F(LjprintCommandLine, DiskFillingUpInTheMiddleIsAWriteFault) {
  Put("notes.txt", GeneratedText(40000));
  std::string stream = PrintByDialogue("notes.txt");
  // 300 KiB: inside the third block.
  constexpr long kBlocks = 600;
  ASSERT_GT(stream.size(), 3 * 131072u);
  test_support::CommandOptions options;
  options.file_size_blocks = kBlocks;
  test_support::CommandRun run = Run({"-o", "out.pcl", "notes.txt"}, options);
  EXPECT_EQ(run.exit_code, 160);
  EXPECT_EQ(run.err, "ljprint: out.pcl: File too large\n");
  EXPECT_EQ(Get("out.pcl"), stream.substr(0, kBlocks * 512));
}

// A text that waits for its writer: what was printed so far reaches the
// printer before the program waits.
TEST_F(LjprintCommandLine, StreamGoesOutBeforeWaitingForTheText) {
  ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
  test_support::CommandOptions options;
  options.stdin_path = Path("fifo");
  test_support::CommandRun run;
  test_support::StartCommand(run, kProgram, {"-o", "out.pcl"}, dir_, options);
  int writer = open(Path("fifo").c_str(), O_WRONLY);
  ASSERT_GE(writer, 0);
  const std::string first = "first\r\nsecond\r\nthi";
  ASSERT_EQ(write(writer, first.data(), first.size()),
            static_cast<ssize_t>(first.size()));
  const std::string printed = test_support::kSetup + std::string(120, ' ') +
                              "PAGE    1\r\n\r\n\r\n" + std::string(20, ' ') +
                              "first\r\n" + std::string(20, ' ') + "second\r\n";
  for (int i = 0; i < 1000 && Get("out.pcl") != printed; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(Get("out.pcl"), printed);
  ASSERT_EQ(write(writer, "rd\r\n", 4), 4);
  close(writer);
  EXPECT_EQ(test_support::FinishCommand(run), 0);
  EXPECT_EQ(Get("out.pcl"), printed + std::string(20, ' ') + "third\r\n\f" +
                                test_support::kRestore);
}

// Why a run cannot be traced here, or nullptr when it can.
const char* WhyStraceCannotRun() {
#ifdef DBTOOLS_SANITIZED
  return "LeakSanitizer does not run under ptrace (strace)";
#else
  if (std::system("strace -o /dev/null true > /dev/null 2>&1") != 0) {
    return "strace cannot run here";
  }
  return nullptr;
#endif
}

// strace's arguments for a trace of a run's write(2) calls with the files
// they go to; the trace file's name and the command follow.
const std::vector<std::string> kTraceWrites = {
    "strace", "-qq",         "-y", "-s",          "0",
    "-e",     "trace=write", "-e", "signal=none", "-o"};

// The sizes of the write(2) calls to files whose path starts with
// `prefix`, from an strace -y of a run.
std::vector<long> WriteSizes(const std::string& trace,
                             const std::string& prefix) {
  std::vector<long> sizes;
  std::istringstream lines(trace);
  for (std::string line; std::getline(lines, line);) {
    std::size_t path = line.find('<');
    if (line.rfind("write(", 0) != 0 || path == std::string::npos ||
        line.compare(path + 1, prefix.size(), prefix) != 0) {
      continue;
    }
    std::size_t end = line.rfind(')');
    std::size_t comma = line.rfind(", ", end);
    sizes.push_back(std::stol(line.substr(comma + 2, end - comma - 2)));
  }
  return sizes;
}

// A printer device (here a terminal) gets one write(2) per printer write,
// as the dialogue makes them into LPT1, so that a fault stops the job at
// its line.
TEST_F(LjprintCommandLine, DeviceGetsOneWritePerPrinterWrite) {
  if (const char* why = WhyStraceCannotRun()) GTEST_SKIP() << why;
  Put("notes.txt", GeneratedText(300));
  Put("answers", "notes.txt\n");
  // LeakSanitizer cannot run under ptrace: a sanitized program would
  // end with its error instead of its run.
  test_support::CommandOptions dialogue;
  dialogue.stdin_path = Path("answers");
  dialogue.environment = {"ASAN_OPTIONS=detect_leaks=0"};
  std::vector<std::string> args = kTraceWrites;
  args.insert(args.end(), {"dialogue.trace", kProgram});
  ASSERT_EQ(
      test_support::RunCommand("/usr/bin/env", args, dir_, dialogue).exit_code,
      0);
  std::vector<long> expected =
      WriteSizes(Get("dialogue.trace"), dir_ + "/LPT1");
  ASSERT_GT(expected.size(), 300u);

  int master = -1, slave = -1;
  char slave_name[64];
  ASSERT_EQ(openpty(&master, &slave, slave_name, nullptr, nullptr), 0);
  std::thread drain([master] {
    char buffer[4096];
    while (read(master, buffer, sizeof buffer) > 0) {
    }
  });
  test_support::CommandOptions c_locale;
  c_locale.environment = {"LC_ALL=C", "ASAN_OPTIONS=detect_leaks=0"};
  args = kTraceWrites;
  args.insert(args.end(),
              {"device.trace", kProgram, "-o", slave_name, "notes.txt"});
  EXPECT_EQ(
      test_support::RunCommand("/usr/bin/env", args, dir_, c_locale).exit_code,
      0);
  close(slave);
  drain.join();
  close(master);
  EXPECT_EQ(WriteSizes(Get("device.trace"), slave_name), expected);

  // Into a file the same stream goes in blocks. The text is a regular
  // file, which never waits: nothing goes out before its reads, and a
  // stream smaller than a block is written once, at the end.
  args = kTraceWrites;
  args.insert(args.end(),
              {"file.trace", kProgram, "-o", "out.pcl", "notes.txt"});
  EXPECT_EQ(
      test_support::RunCommand("/usr/bin/env", args, dir_, c_locale).exit_code,
      0);
  EXPECT_EQ(WriteSizes(Get("file.trace"), dir_ + "/out.pcl"),
            std::vector<long>{static_cast<long>(Get("out.pcl").size())});
}

// A stream of several blocks from a regular file goes out in whole blocks
// of 128 KiB, the last one whatever is left, and is the dialogue's stream.
TEST_F(LjprintCommandLine, StreamIntoAFileGoesInWholeBlocks) {
  if (const char* why = WhyStraceCannotRun()) GTEST_SKIP() << why;
  Put("notes.txt", GeneratedText(40000));
  std::string stream = PrintByDialogue("notes.txt");
  ASSERT_GT(stream.size(), 3 * 131072u);
  test_support::CommandOptions c_locale;
  c_locale.environment = {"LC_ALL=C"};
  std::vector<std::string> args = kTraceWrites;
  args.insert(args.end(),
              {"file.trace", kProgram, "-o", "out.pcl", "notes.txt"});
  test_support::CommandRun run =
      test_support::RunCommand("/usr/bin/env", args, dir_, c_locale);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(Get("out.pcl"), stream);
  std::vector<long> sizes = WriteSizes(Get("file.trace"), dir_ + "/out.pcl");
  std::vector<long> blocks((stream.size() - 1) / 131072, 131072);
  blocks.push_back(static_cast<long>(stream.size() % 131072));
  EXPECT_EQ(sizes, blocks);
}

#ifdef DBTOOLS_FAILING_READ_PATH
// A text that fails to read in the middle: the printer holds what the
// dialogue leaves on LPT1 after the same read fault, though the command
// line gathered the stream, and the same failure is reported; with the
// disk full before that, it is the write fault, as in the dialogue.
TEST_F(LjprintCommandLine, ReadFaultLeavesThePrinterAsTheDialogueDoes) {
  Put("notes.txt", GeneratedText(40000));
  Put("answers", "notes.txt\n");
  struct Case {
    std::string what;
    long failing_read;      // which read of the text fails
    long file_size_blocks;  // the disk's room, in 512-byte blocks
    int exit_code;
    std::string message;
  } cases[] = {
      {"the first read", 1, -1, 161, "Input/output error"},
      {"a read in the middle", 3, -1, 161, "Input/output error"},
      {"a read past the disk's room", 3, 600, 160, "File too large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test_support::CommandOptions options;
    options.file_size_blocks = c.file_size_blocks;
    options.environment = {
        std::string("LD_PRELOAD=") + DBTOOLS_FAILING_READ_PATH,
        "FAILING_READ_SIZE=131072",
        "FAILING_READ_NTH=" + std::to_string(c.failing_read), "LC_ALL=C"};
    options.stdin_path = Path("answers");
    test_support::CommandRun dialogue = Run({}, options);
    EXPECT_EQ(dialogue.exit_code, c.exit_code);
    EXPECT_NE(dialogue.out.find("Runtime error " + std::to_string(c.exit_code) +
                                " at "),
              std::string::npos);
    std::string lpt1 = Get("LPT1");
    ASSERT_GE(lpt1.size(), 16u);
    options.stdin_path = "/dev/null";
    test_support::CommandRun run = Run({"-o", "out.pcl", "notes.txt"}, options);
    EXPECT_EQ(run.exit_code, c.exit_code);
    EXPECT_EQ(run.err,
              "ljprint: " +
                  std::string(c.exit_code == 161 ? "notes.txt" : "out.pcl") +
                  ": " + c.message + "\n");
    EXPECT_EQ(Get("out.pcl").size(), lpt1.size());
    EXPECT_TRUE(Get("out.pcl") == lpt1);
  }
}
#endif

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
